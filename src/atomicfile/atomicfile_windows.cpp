#include <windows.h>

#include <algorithm>

#include "atomicfile/platform.hpp"
#include "base/win.hpp"

namespace yav::atomicfile::detail {

namespace {

HANDLE native(Handle h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

// Windows has no permission bits to set; the file gets the folder's access
// rules, which for the user's profile folders admit only the user.
Result<Handle> create(const std::string& path, unsigned) {
  HANDLE h = CreateFileW(win::widenPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {{}, win::pathError("open", path, GetLastError())};
  return {reinterpret_cast<Handle>(h), {}};
}

Error write(Handle h, const std::string& path, std::string_view data) {
  while (!data.empty()) {
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD done = 0;
    if (!WriteFile(native(h), data.data(), want, &done, nullptr)) {
      return win::pathError("write", path, GetLastError());
    }
    data.remove_prefix(done);
  }
  return {};
}

Error close(Handle h, const std::string& path, bool sync) {
  Error err;
  if (sync && !FlushFileBuffers(native(h))) err = win::pathError("sync", path, GetLastError());
  if (!CloseHandle(native(h)) && !err) err = win::pathError("close", path, GetLastError());
  return err;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns only once the rename is on
// the disk.
void syncDir(const std::string&) {}

}  // namespace yav::atomicfile::detail
