#include "rotation/rotation.hpp"

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"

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

bool leftInWindow(const std::vector<Entry>& log, const std::string& from,
                  const usage::Limits& limits, std::string_view why, const timeutil::Time& now) {
  const bool week = why == kSevenDay;
  const usage::Window& w = week ? limits.sevenDay : limits.fiveHour;
  const std::int64_t length = week ? kSevenDaySeconds : kFiveHourSeconds;
  const std::int64_t start = (w.resetsAt.zero ? now.sec : w.resetsAt.sec) - length;
  for (const Entry& e : log) {
    if (e.from == from && e.why != kByHand && e.at.sec > start) return true;
  }
  return false;
}

}  // namespace yav::rotation
