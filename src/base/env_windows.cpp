#include <windows.h>

#include "base/env.hpp"
#include "base/win.hpp"

namespace yav::env {

std::string get(const std::string& name) {
  const std::wstring wname = win::widen(name);
  std::wstring buf(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";  // unset, or set to the empty text
    if (n < buf.size()) {
      buf.resize(n);
      return win::narrow(buf);
    }
    buf.resize(n);  // n is the size needed, its terminating NUL included
  }
}

Result<std::string> homeDir() {
  std::string home = get("USERPROFILE");
  if (home.empty()) return {{}, newError("%userprofile% is not defined")};
  return {std::move(home), {}};
}

}  // namespace yav::env
