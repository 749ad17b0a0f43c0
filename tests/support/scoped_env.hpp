// Sets an environment variable of the test process while an object lives, so
// that code reading the environment can be pointed at scratch folders, other
// zones and missing values. On Windows both copies are set: the process
// block (GetEnvironmentVariableW) and the C runtime's (getenv, TZ for
// _tzset), which cannot hold an empty value and drops the variable instead.
#pragma once

#include <optional>
#include <string>

namespace yavtest {

class ScopedEnv {
 public:
  // nullopt removes the variable; "" sets it empty.
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// nullopt for "", for tables that write a variable that is not set as "".
inline std::optional<std::string> unsetIfEmpty(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

// The variable that holds the home folder on this platform.
const char* homeVariable();

}  // namespace yavtest
