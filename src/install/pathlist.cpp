#include "install/pathlist.hpp"

#include "base/text.hpp"

namespace yav::install {

namespace {

std::string_view withoutTrailingSeparators(std::string_view s) {
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.remove_suffix(1);
  return s;
}

// Whether entry names dir as written, or once its references are expanded.
bool namesDir(std::string_view entry, std::string_view dir, const Expand& expand) {
  if (samePathEntry(entry, dir)) return true;
  return expand && entry.find('%') != std::string_view::npos && samePathEntry(expand(entry), dir);
}

}  // namespace

std::vector<std::string> splitPath(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

bool samePathEntry(std::string_view a, std::string_view b) {
  return text::equalFold(withoutTrailingSeparators(a), withoutTrailingSeparators(b));
}

PathEdit addPathEntry(std::string_view list, std::string_view dir, const Expand& expand) {
  std::vector<std::string> entries = splitPath(list);
  for (const auto& e : entries) {
    if (namesDir(e, dir, expand)) return {std::string(list), false};
  }
  entries.emplace_back(dir);
  return {text::join(entries, ";"), true};
}

PathEdit removePathEntry(std::string_view list, std::string_view dir, const Expand& expand) {
  std::vector<std::string> kept;
  bool dropped = false;
  for (auto& e : splitPath(list)) {
    if (namesDir(e, dir, expand)) {
      dropped = true;
    } else {
      kept.push_back(std::move(e));
    }
  }
  if (!dropped) return {std::string(list), false};
  return {text::join(kept, ";"), true};
}

}  // namespace yav::install
