#include <windows.h>

#include "base/env.hpp"
#include "base/win.hpp"

namespace yav::env {

std::optional<std::string> lookup(const std::string& name) {
  const std::wstring wname = win::widen(name);
  std::wstring buf(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      // Zero is both "unset" and "set to the empty text"; only the error
      // tells them apart.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buf.size()) {
      buf.resize(n);
      return win::narrow(buf);
    }
    buf.resize(n);  // n is the size needed, its terminating NUL included
  }
}

std::string get(const std::string& name) {
  return lookup(name).value_or("");
}

std::vector<std::string> splitList(std::string_view value) {
  std::vector<std::string> entries;
  std::string cur;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  entries.push_back(std::move(cur));
  return entries;
}

std::vector<std::string> searchPath() {
  return splitList(get("PATH"));
}

Result<std::string> homeDir() {
  std::string home = get("USERPROFILE");
  if (home.empty()) return {{}, newError("%userprofile% is not defined")};
  return {std::move(home), {}};
}

}  // namespace yav::env
