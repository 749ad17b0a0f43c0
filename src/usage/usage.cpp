#include "usage/usage.hpp"

#include <algorithm>
#include <cmath>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"

namespace yav::usage {

namespace {

// Whole seconds are all a reset time is ever shown with, and figures
// compare equal when they are. A time no calendar can show is unknown.
timeutil::Time wholeSeconds(std::optional<timeutil::Time> t) {
  if (!t || !timeutil::inFourDigitYears(*t)) return {};
  return {t->sec, 0, false};
}

// resets_at comes as seconds since 1970 or as ISO 8601 text.
timeutil::Time resetTime(std::string_view raw) {
  if (auto seconds = json::numberOf(raw)) return wholeSeconds(timeutil::fromUnixSeconds(*seconds));
  return wholeSeconds(timeutil::parseISO8601(json::stringOf(raw)));
}

Window windowOf(std::string_view raw) {
  json::ObjectView w = json::objectOf(raw);
  Window out;
  if (auto used = json::numberOf(json::memberOf(w, "used_percentage"));
      used && *used >= 0 && *used <= 100) {
    out.used = *used;
  }
  if (out.used) out.resetsAt = resetTime(json::memberOf(w, "resets_at"));
  return out;
}

void encodeWindow(json::Writer& out, const Window& w) {
  if (!w.used) {
    out.null();
    return;
  }
  out.beginObject().key("used").number(*w.used);
  if (!w.resetsAt.zero) out.key("resetsAt").integer(w.resetsAt.sec);
  out.endObject();
}

Window decodeWindow(std::string_view raw) {
  json::ObjectView w = json::objectOf(raw);
  Window out;
  out.used = json::numberOf(json::memberOf(w, "used"));
  if (auto at = json::numberOf(json::memberOf(w, "resetsAt")); out.used && at) {
    out.resetsAt = wholeSeconds(timeutil::fromUnixSeconds(*at));
  }
  return out;
}

Figures decodeFigures(std::string_view raw) {
  json::ObjectView f = json::objectOf(raw);
  Figures out;
  out.limits.fiveHour = decodeWindow(json::memberOf(f, "fiveHour"));
  out.limits.sevenDay = decodeWindow(json::memberOf(f, "sevenDay"));
  if (auto seen = json::numberOf(json::memberOf(f, "seen"))) {
    out.seen = wholeSeconds(timeutil::fromUnixSeconds(*seen));
  }
  return out;
}

void encodeFigures(json::Writer& out, const Figures& f) {
  out.beginObject().key("fiveHour");
  encodeWindow(out, f.limits.fiveHour);
  out.key("sevenDay");
  encodeWindow(out, f.limits.sevenDay);
  out.key("seen").integer(f.seen.sec).endObject();
}

// The kept figures, and the error of a file that is there but could not be
// read (a missing file holds none, and is no error).
Result<std::map<std::string, Figures>> readFigures(const std::string& path) {
  std::map<std::string, Figures> out;
  auto [text, err] = fs::readFile(path);
  if (err) return {std::move(out), isNotExist(err) ? Error() : err};
  for (const auto& [id, raw] : json::objectOf(text)) {
    Figures f = decodeFigures(raw);
    if (f.limits.any()) out[id] = f;
  }
  return {std::move(out), {}};
}

}  // namespace

bool hasReset(const Window& w, const timeutil::Time& now) {
  return w.used.has_value() && !w.resetsAt.zero && !timeutil::after(w.resetsAt, now);
}

std::optional<double> usedNow(const Window& w, const timeutil::Time& now) {
  if (hasReset(w, now)) return 0.0;
  return w.used;
}

StatusInput parseStatusInput(std::string_view text) {
  StatusInput in;
  json::ObjectView top = json::objectOf(text);
  in.conversationId = json::stringOf(json::memberOf(top, "session_id"));
  in.model =
      json::stringOf(json::memberOf(json::objectOf(json::memberOf(top, "model")), "display_name"));
  json::ObjectView limits = json::objectOf(json::memberOf(top, "rate_limits"));
  in.limits.fiveHour = windowOf(json::memberOf(limits, "five_hour"));
  in.limits.sevenDay = windowOf(json::memberOf(limits, "seven_day"));
  return in;
}

std::map<std::string, Figures> loadFigures(const std::string& path) {
  return readFigures(path).value;
}

Result<bool> recordFigures(const std::string& path, const std::string& id, const Limits& limits,
                           const timeutil::Time& now) {
  if (id.empty() || !limits.any()) return {false, {}};
  // Written over a file that could not be read, the other accounts'
  // figures would be lost.
  auto [all, rerr] = readFigures(path);
  if (rerr) return {false, rerr};
  if (auto it = all.find(id); it != all.end() && it->second.limits == limits) return {false, {}};
  all[id] = {limits, {now.sec, 0, false}};
  // An account a line, so that the file reads well and diffs well.
  json::Writer out;
  out.beginObject(json::Writer::Layout::Lines);
  for (const auto& [account, f] : all) encodeFigures(out.key(account), f);
  out.endObject();
  const std::string text = out.text() + "\n";
  // Figures are no secret, but they sit among files that are.
  if (Error err = atomicfile::writeCopy(path, text, 0600)) return {false, err};
  return {true, {}};
}

std::string whoseFigures(const std::map<std::string, Figures>& kept, const std::string& id,
                         const Limits& limits, const timeutil::Time& now,
                         const std::vector<std::string>& left) {
  const std::pair<Window Limits::*, bool> windows[] = {
      {&Limits::fiveHour, limits.fiveHour.used && !limits.fiveHour.resetsAt.zero},
      {&Limits::sevenDay, limits.sevenDay.used && !limits.sevenDay.resetsAt.zero},
  };
  // Without a reset time figures tell no window apart.
  if (!windows[0].second && !windows[1].second) return {};
  for (const auto& [account, f] : kept) {
    if (account != id && f.limits == limits) return account;
  }
  auto sameWindow = [&](const Limits& had, Window Limits::*w) {
    return (had.*w).used && (had.*w).resetsAt == (limits.*w).resetsAt;
  };
  if (auto own = kept.find(id); own != kept.end()) {
    for (auto [w, carried] : windows) {
      if (carried && sameWindow(own->second.limits, w)) return {};
    }
  }
  for (const auto& [account, f] : kept) {
    const bool lately = now.sec - f.seen.sec <= kLateSeconds ||
                        std::find(left.begin(), left.end(), account) != left.end();
    if (account == id || !lately) continue;
    bool all = true;
    for (auto [w, carried] : windows) all = all && (!carried || sameWindow(f.limits, w));
    if (all) return account;
  }
  return {};
}

}  // namespace yav::usage
