#include <windows.h>

#include <gtest/gtest.h>

#include "base/win.hpp"
#include "lock/age.hpp"

namespace yavtest {

void backdate(const std::string& path, int seconds) {
  HANDLE h = CreateFileW(yav::win::widenPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open " << path;
    return;
  }
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  t.QuadPart -= static_cast<long long>(seconds) * 10'000'000LL;
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  if (!SetFileTime(h, nullptr, nullptr, &ft)) ADD_FAILURE() << "cannot age " << path;
  CloseHandle(h);
}

}  // namespace yavtest
