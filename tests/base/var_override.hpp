// Sets an environment variable of the test process for one scope. On
// Windows both copies are set: the process block (GetEnvironmentVariableW)
// and the C runtime's (getenv, TZ for _tzset).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "base/win.hpp"
#endif

namespace yavtest::base {

class VarOverride {
 public:
  // nullopt removes the variable.
  VarOverride(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    put(value);
  }
  ~VarOverride() { put(saved_); }
  VarOverride(const VarOverride&) = delete;
  VarOverride& operator=(const VarOverride&) = delete;

 private:
  void put(const std::optional<std::string>& value) {
#ifdef _WIN32
    std::wstring n = yav::win::widen(name_);
    std::wstring v = value ? yav::win::widen(*value) : std::wstring();
    SetEnvironmentVariableW(n.c_str(), value ? v.c_str() : nullptr);
    // The C runtime cannot hold an empty value; empty means removed there.
    _wputenv_s(n.c_str(), v.c_str());
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace yavtest::base
