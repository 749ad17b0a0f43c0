#include "rotation/rotation.hpp"

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace yav::rotation {

namespace {

constexpr std::int64_t kFiveHourSeconds = 5 * 3600;
constexpr std::int64_t kSevenDaySeconds = 7 * 24 * 3600;

bool atOrOver(const usage::Window& w, int at) {
  return w.used && *w.used >= at;
}

std::string encode(const Entry& e) {
  json::Writer out;
  out.beginObject().key("at").integer(e.at.sec).key("place").string(e.place);
  out.key("from").string(e.from).key("to").string(e.to).key("why").string(e.why);
  if (e.used) out.key("used").number(*e.used);
  if (!e.free.empty()) out.key("free").string(e.free);
  if (!e.until.zero) out.key("until").integer(e.until.sec);
  if (!e.busy.empty()) {
    out.key("busy").beginArray();
    for (const std::string& name : e.busy) out.string(name);
    out.endArray();
  }
  return out.endObject().text();
}

std::optional<Entry> decode(std::string_view line) {
  auto [members, err] = json::decodeObjectView(line);
  if (err) return std::nullopt;
  auto at = json::numberOf(json::memberOf(members, "at"));
  if (!at) return std::nullopt;
  Entry e;
  e.at = {static_cast<std::int64_t>(*at), 0, false};
  e.place = json::stringOf(json::memberOf(members, "place"));
  e.from = json::stringOf(json::memberOf(members, "from"));
  e.to = json::stringOf(json::memberOf(members, "to"));
  e.why = json::stringOf(json::memberOf(members, "why"));
  e.used = json::numberOf(json::memberOf(members, "used"));
  e.free = json::stringOf(json::memberOf(members, "free"));
  if (auto [names, nerr] = json::decodeElements(json::memberOf(members, "busy")); !nerr) {
    for (std::string_view name : names) e.busy.push_back(json::stringOf(name));
  }
  if (auto until = json::numberOf(json::memberOf(members, "until"))) {
    e.until = {static_cast<std::int64_t>(*until), 0, false};
  }
  return e;
}

}  // namespace

std::string_view reached(const usage::Limits& limits, int at) {
  if (atOrOver(limits.fiveHour, at)) return kFiveHour;
  if (atOrOver(limits.sevenDay, at)) return kSevenDay;
  return {};
}

std::string_view crossing(const std::optional<usage::Limits>& before, const usage::Limits& now,
                          int at) {
  for (auto [window, name] : {std::pair{&usage::Limits::fiveHour, kFiveHour},
                              std::pair{&usage::Limits::sevenDay, kSevenDay}}) {
    const usage::Window& w = now.*window;
    if (!atOrOver(w, at)) continue;
    if (!before) return name;
    const usage::Window& had = (*before).*window;
    // Another reset time is another window, whose crossing this is.
    if (!atOrOver(had, at) || had.resetsAt != w.resetsAt) return name;
  }
  return {};
}

std::vector<Entry> load(const std::string& path) {
  std::vector<Entry> log;
  auto [text, err] = fs::readFile(path);
  if (err) return log;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (auto e = decode(line)) log.push_back(std::move(*e));
  }
  return log;
}

Error append(const std::string& path, const Entry& e) {
  std::vector<Entry> log = load(path);
  log.push_back(e);
  std::size_t first = log.size() > kKept ? log.size() - kKept : 0;
  std::string text;
  for (std::size_t i = first; i < log.size(); ++i) text += encode(log[i]) + "\n";
  if (Error err = fs::mkdirAll(fs::dir(path), 0700)) return err;
  return atomicfile::writeCopy(path, text, 0600);
}

const Entry* newestAt(const std::vector<Entry>& log, const std::string& place) {
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->place == place) return &*it;
  }
  return nullptr;
}

const usage::Window& windowOf(const usage::Limits& limits, std::string_view why) {
  return why == kSevenDay ? limits.sevenDay : limits.fiveHour;
}

namespace {

std::int64_t lengthOf(std::string_view why) {
  return why == kSevenDay ? kSevenDaySeconds : kFiveHourSeconds;
}

// The newest automatic move away from profile from in the window of
// limits named by why that runs now, or nullptr.
const Entry* leftIn(const std::vector<Entry>& log, const std::string& from,
                    const usage::Limits& limits, std::string_view why, const timeutil::Time& now) {
  const usage::Window& w = windowOf(limits, why);
  if (usage::hasReset(w, now)) return nullptr;
  const std::int64_t start = (w.resetsAt.zero ? now.sec : w.resetsAt.sec) - lengthOf(why);
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->from == from && it->why == why && !it->to.empty() && it->at.sec > start) return &*it;
  }
  return nullptr;
}

}  // namespace

bool leftInWindow(const std::vector<Entry>& log, const std::string& from,
                  const usage::Limits& limits, std::string_view why, const timeutil::Time& now) {
  return leftIn(log, from, limits, why, now) != nullptr;
}

std::optional<timeutil::Time> leftUntil(const std::vector<Entry>& log, const std::string& name,
                                        const usage::Limits& limits, const timeutil::Time& now) {
  std::optional<timeutil::Time> until;
  for (std::string_view why : {kFiveHour, kSevenDay}) {
    const Entry* e = leftIn(log, name, limits, why, now);
    if (e == nullptr) continue;
    const usage::Window& w = windowOf(limits, why);
    // Without a reset time kept, the window ends at the latest one length
    // after the move.
    timeutil::Time ends =
        w.resetsAt.zero ? timeutil::Time{e->at.sec + lengthOf(why), 0, false} : w.resetsAt;
    if (!until || timeutil::after(ends, *until)) until = ends;
  }
  return until;
}

const Entry* noRoomAt(const std::vector<Entry>& log, const std::string& place,
                      const std::string& from) {
  const Entry* last = newestAt(log, place);
  if (last == nullptr || !last->to.empty() || last->from != from || last->why == kByHand) {
    return nullptr;
  }
  return last;
}

int planWeight(std::string_view subscription, std::string_view tier) {
  // Claude Code keeps tiers such as "default_claude_max_5x" and
  // "default_claude_max_20x"; the multiple is what the tier promises.
  if (tier.find("20x") != std::string_view::npos) return 20;
  if (tier.find("5x") != std::string_view::npos) return 5;
  if (text::equalFold(subscription, "max")) return 5;
  return 1;
}

Measure measure(const Candidate& c, int at, const timeutil::Time& now) {
  Measure m;
  if (!c.figures || !c.figures->any()) return m;
  const usage::Limits& f = *c.figures;
  m.five = usage::usedNow(f.fiveHour, now);
  m.week = usage::usedNow(f.sevenDay, now);
  // The scarcer window is the one with the least left; the five-hour one
  // on a tie, as it starts afresh sooner.
  const usage::Window* scarcer = m.five ? &f.fiveHour : &f.sevenDay;
  double used = m.five ? *m.five : *m.week;
  if (m.week && (!m.five || *m.week > *m.five)) {
    scarcer = &f.sevenDay;
    used = *m.week;
  }
  if (used >= at) {
    m.standing = Standing::Full;
    // Room again once every window at or over the threshold starts afresh.
    for (auto [w, u] : {std::pair{&f.fiveHour, m.five}, std::pair{&f.sevenDay, m.week}}) {
      if (!u || *u < at) continue;
      if (w->resetsAt.zero) {
        m.freeAt = {};
        break;
      }
      if (m.freeAt.zero || timeutil::after(w->resetsAt, m.freeAt)) m.freeAt = w->resetsAt;
    }
    return m;
  }
  m.standing = Standing::Room;
  m.room = c.weight * (at - used);
  if (!usage::hasReset(*scarcer, now)) m.resets = scarcer->resetsAt;
  return m;
}

namespace {

// Whether a ranks before b, both with room.
bool roomier(const Measure& a, const Measure& b) {
  if (a.room != b.room) return a.room > b.room;
  const double weekA = a.week.value_or(0), weekB = b.week.value_or(0);
  if (weekA != weekB) return weekA < weekB;
  if (a.resets.zero != b.resets.zero) return !a.resets.zero;
  if (!a.resets.zero && a.resets.sec != b.resets.sec) return a.resets.sec < b.resets.sec;
  return false;
}

}  // namespace

Choice choose(const std::vector<Candidate>& candidates, int at, const timeutil::Time& now) {
  Choice out;
  if (candidates.empty()) return out;
  std::vector<Measure> m;
  for (const Candidate& c : candidates) {
    Measure one = measure(c, at, now);
    // Left at the threshold: full until that window starts afresh, whatever
    // figures came since.
    if (c.left && !c.current) {
      one.standing = Standing::Full;
      one.freeAt = c.leftUntil;
    }
    m.push_back(one);
  }
  // Accounts with room first, the roomiest first; then those never seen,
  // the larger plan first; by name where nothing else tells them apart.
  auto ranksBefore = [&](std::size_t i, std::size_t j) {
    const Measure& a = m[i];
    const Measure& b = m[j];
    if (a.standing != b.standing) return a.standing == Standing::Room;
    if (a.standing == Standing::Room) {
      if (roomier(a, b)) return true;
      if (roomier(b, a)) return false;
    } else if (candidates[i].weight != candidates[j].weight) {
      return candidates[i].weight > candidates[j].weight;
    }
    return candidates[i].name < candidates[j].name;
  };
  std::optional<std::size_t> current;
  std::optional<std::size_t> best;
  bool others = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].current) {
      current = i;
      continue;
    }
    others = true;
    if (candidates[i].busy || m[i].standing == Standing::Full) continue;
    if (!best || ranksBefore(i, *best)) best = i;
  }
  const Standing here = current ? m[*current].standing : Standing::Full;
  if (current) out.to = *current;
  if (!others) {
    out.kind = current ? Choice::Kind::StayAlone : Choice::Kind::None;
    return out;
  }
  if (best) {
    // Only to more room than the current account has. An account never
    // seen may have more than one at its limit, or than one never seen
    // either, which a person moving on by hand asks to leave.
    if (here != Standing::Room ||
        (m[*best].standing == Standing::Room && roomier(m[*best], m[*current]))) {
      out.kind = Choice::Kind::Move;
      out.to = *best;
      return out;
    }
  }
  if (here == Standing::Room) {
    out.kind = Choice::Kind::StayBest;
    return out;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].busy && m[i].standing == Standing::Room)
      out.busy.push_back(candidates[i].name);
  }
  if (!out.busy.empty()) {
    out.kind = Choice::Kind::StayBusy;
    return out;
  }
  out.kind = Choice::Kind::StayNoRoom;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].busy || m[i].standing != Standing::Full || m[i].freeAt.zero) continue;
    if (out.until.zero || timeutil::after(out.until, m[i].freeAt)) {
      out.until = m[i].freeAt;
      out.free = candidates[i].name;
    }
  }
  return out;
}

}  // namespace yav::rotation
