#include <cstdlib>

#include "support/scoped_env.hpp"

namespace yavtest {

namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  put(name_, value);
}

ScopedEnv::~ScopedEnv() {
  put(name_, saved_);
}

const char* homeVariable() {
  return "HOME";
}

}  // namespace yavtest
