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

Result<std::string> homeDir() {
  std::string home = get("HOME");
  if (home.empty()) return {{}, newError("$HOME is not defined")};
  return {std::move(home), {}};
}

}  // namespace yav::env
