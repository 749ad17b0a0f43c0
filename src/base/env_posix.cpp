#include <cstdlib>

#include "base/env.hpp"

namespace yav::env {

std::string get(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v != nullptr ? v : "";
}

Result<std::string> homeDir() {
  std::string home = get("HOME");
  if (home.empty()) return {{}, newError("$HOME is not defined")};
  return {std::move(home), {}};
}

}  // namespace yav::env
