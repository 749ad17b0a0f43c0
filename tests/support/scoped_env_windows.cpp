#include <windows.h>

#include <cstdlib>
#include <vector>

#include "base/win.hpp"
#include "support/scoped_env.hpp"

namespace yavtest {

namespace {

std::optional<std::string> current(const std::string& name) {
  std::wstring wname = yav::win::widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::vector<wchar_t> buf(n);
  n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
  return yav::win::narrow(std::wstring_view(buf.data(), n));
}

// Both the process block and the C runtime's copy are set, whichever of the
// two the code under test reads.
void put(const std::string& name, const std::optional<std::string>& value) {
  std::wstring wname = yav::win::widen(name);
  std::wstring wvalue = value ? yav::win::widen(*value) : std::wstring();
  _wputenv_s(wname.c_str(), wvalue.c_str());
  SetEnvironmentVariableW(wname.c_str(), value ? wvalue.c_str() : nullptr);
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  saved_ = current(name_);
  put(name_, value);
}

ScopedEnv::~ScopedEnv() {
  put(name_, saved_);
}

const char* homeVariable() {
  return "USERPROFILE";
}

}  // namespace yavtest
