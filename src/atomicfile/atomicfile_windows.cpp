#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "atomicfile/platform.hpp"
#include "base/fs.hpp"
#include "base/win.hpp"

namespace yav::atomicfile::detail {

namespace {

HANDLE native(FileHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

// The reparse tag of what is at w when it is a reparse point, else 0. Read
// from the folder entry, so that nothing is opened for a plain file (or one
// that a cloud-storage driver keeps behind a reparse point of its own).
DWORD reparseTag(const std::wstring& w) {
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  WIN32_FIND_DATAW fd;
  HANDLE find =
      FindFirstFileExW(w.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? fd.dwReserved0 : 0;
}

// An absolute link's text is an NT path; the Win32 form of the same place.
std::wstring win32Path(std::wstring nt) {
  if (nt.starts_with(L"\\??\\UNC\\")) return L"\\\\" + nt.substr(8);
  if (nt.starts_with(L"\\??\\")) {
    std::wstring rest = nt.substr(4);
    if (rest.size() >= 3 && rest[1] == L':' && rest[2] == L'\\') return rest;
    return L"\\\\?\\" + rest;  // a volume named by its GUID, say
  }
  return L"\\\\?\\GLOBALROOT" + nt;  // a device path such as \Device\HarddiskVolume2\x
}

}  // namespace

Result<std::string> linkTarget(const std::string& path) {
  const std::wstring w = win::widenPath(path);
  // Junctions and the reparse points of other drivers are left alone: a
  // junction leads only to a folder, and the others are files in their own
  // right.
  if (reparseTag(w) != IO_REPARSE_TAG_SYMLINK) return {};
  HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {{}, win::pathError("open", path, GetLastError())};
  std::vector<char> buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const BOOL ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(),
                                  static_cast<DWORD>(buf.size()), &got, nullptr);
  const DWORD e = GetLastError();
  CloseHandle(h);
  if (!ok) {
    // Replaced by a plain file since it was looked at: no link now.
    if (e == ERROR_NOT_A_REPARSE_POINT) return {};
    return {{}, win::pathError("readlink", path, e)};
  }
  win::SymlinkReparseHead head;
  if (got < sizeof head) return {{}, win::pathError("readlink", path, ERROR_INVALID_REPARSE_DATA)};
  std::memcpy(&head, buf.data(), sizeof head);
  if (head.tag != IO_REPARSE_TAG_SYMLINK) return {};
  const std::size_t names = got - sizeof head;
  if (head.substituteLength == 0 || head.substituteLength % 2 != 0 ||
      std::size_t{head.substituteOffset} + head.substituteLength > names) {
    return {{}, win::pathError("readlink", path, ERROR_INVALID_REPARSE_DATA)};
  }
  std::wstring text(head.substituteLength / 2, L'\0');
  std::memcpy(text.data(), buf.data() + sizeof head + head.substituteOffset, head.substituteLength);
  if ((head.flags & SYMLINK_FLAG_RELATIVE) == 0) return {win::narrow(win32Path(text)), {}};
  // Windows joins a relative text to the link's path by its text, ".."
  // included, and a text that starts at a root stays on the link's volume.
  const std::string rel = win::narrow(text);
  if (rel[0] == '\\' || rel[0] == '/') {
    return {fs::clean(path.substr(0, fs::volumeNameLen(path, fs::PathStyle::Windows)) + rel), {}};
  }
  return {fs::join({fs::dir(path), rel}), {}};
}

std::string folderOf(const std::string& path) {
  return fs::dir(path);
}

// Windows has no permission bits to set; the file gets the folder's access
// rules, which for the user's profile folders admit only the user.
Result<FileHandle> create(const std::string& path, unsigned) {
  HANDLE h = CreateFileW(win::widenPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {{}, win::pathError("open", path, GetLastError())};
  return {reinterpret_cast<FileHandle>(h), {}};
}

Error write(FileHandle h, const std::string& path, std::string_view data) {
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

// Windows flushes a file only whole and waiting (FlushFileBuffers): nothing
// to start early.
void startFlush(FileHandle, std::uint64_t, std::uint64_t) {}

Error close(FileHandle h, const std::string& path, bool sync) {
  Error err;
  if (sync && !FlushFileBuffers(native(h))) err = win::pathError("sync", path, GetLastError());
  if (!CloseHandle(native(h)) && !err) err = win::pathError("close", path, GetLastError());
  return err;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns only once the rename is on
// the disk.
void syncDir(const std::string&) {}

}  // namespace yav::atomicfile::detail
