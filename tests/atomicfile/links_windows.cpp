#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "atomicfile/links.hpp"
#include "base/win.hpp"

namespace yavtest {

bool makeLink(const std::string& at, const std::string& text) {
  const std::wstring w = yav::win::widen(at);
  const std::wstring target = yav::win::widen(text);
  // Without Developer Mode only an administrator may make links; older
  // systems know no flag for the other case and refuse it.
  if (!CreateSymbolicLinkW(w.c_str(), target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      !CreateSymbolicLinkW(w.c_str(), target.c_str(), 0)) {
    return false;
  }
  return !linkText(at).empty();
}

// The print name is the text as it was given when the link was made.
std::string linkText(const std::string& path) {
  HANDLE h = CreateFileW(
      yav::win::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::vector<char> buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(),
                            static_cast<DWORD>(buf.size()), &got, nullptr);
  CloseHandle(h);
  // tag, data length, reserved, then the substitute and print names' offsets
  // and lengths, the flags, and the names.
  constexpr std::size_t kHead = 20;
  if (!ok || got < kHead) return "";
  ULONG tag;
  USHORT printOffset, printLength;
  std::memcpy(&tag, buf.data(), sizeof tag);
  std::memcpy(&printOffset, buf.data() + 12, sizeof printOffset);
  std::memcpy(&printLength, buf.data() + 14, sizeof printLength);
  if (tag != IO_REPARSE_TAG_SYMLINK || kHead + printOffset + printLength > got) return "";
  std::wstring name(printLength / 2, L'\0');
  std::memcpy(name.data(), buf.data() + kHead + printOffset, printLength);
  return yav::win::narrow(name);
}

}  // namespace yavtest
