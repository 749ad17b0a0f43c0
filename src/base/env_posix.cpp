#include <cstdlib>

#include "base/env.hpp"

namespace yav::env {

std::optional<std::string> lookup(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string get(const std::string& name) {
  return lookup(name).value_or("");
}

std::vector<std::string> splitList(std::string_view value) {
  std::vector<std::string> entries;
  for (std::size_t start = 0;;) {
    std::size_t end = value.find(':', start);
    entries.emplace_back(value.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

std::vector<std::string> searchPath() {
  return splitList(get("PATH"));
}

Result<std::string> homeDir() {
  std::string home = get("HOME");
  if (home.empty()) return {{}, newError("$HOME is not defined")};
  return {std::move(home), {}};
}

}  // namespace yav::env
