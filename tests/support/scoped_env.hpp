// Sets an environment variable of the test process while an object lives, so
// that code reading the environment can be pointed at scratch folders.
#pragma once

#include <optional>
#include <string>

namespace yavtest {

class ScopedEnv {
 public:
  // An empty value removes the variable, which the code under test treats
  // the same as an empty one.
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The variable that holds the home folder on this platform.
const char* homeVariable();

}  // namespace yavtest
