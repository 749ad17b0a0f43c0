#include <windows.h>

// After windows.h, which defines the types they use.
#include <tlhelp32.h>
#include <winioctl.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/win.hpp"
#include "session/platform.hpp"

namespace yav::session::detail {

namespace {

// Folders linked back into themselves would make a copy endless; no
// setting of the person's nests this deep.
constexpr int kMaxCopyDepth = 64;

using win::Handle;

// The NT path the system follows a junction by.
std::wstring ntPath(const std::wstring& full) {
  if (full.starts_with(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// Makes the empty folder at dest a junction to source; false when that
// can't be done.
bool makeJunction(const std::string& source, const std::string& dest) {
  const std::wstring print = win::widen(fs::absolute(source));
  if (print.empty()) return false;
  const std::wstring substitute = ntPath(print);
  const std::size_t subBytes = substitute.size() * sizeof(wchar_t);
  const std::size_t printBytes = print.size() * sizeof(wchar_t);
  // Each name is followed by a NUL that its length leaves out.
  const std::size_t names = subBytes + printBytes + 2 * sizeof(wchar_t);
  const std::size_t total = sizeof(win::ReparseHead) + names;
  if (total > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) return false;

  win::ReparseHead head{};
  head.tag = IO_REPARSE_TAG_MOUNT_POINT;
  head.dataLength = static_cast<USHORT>(total - win::kReparseHeadFixed);
  head.substituteOffset = 0;
  head.substituteLength = static_cast<USHORT>(subBytes);
  head.printOffset = static_cast<USHORT>(subBytes + sizeof(wchar_t));
  head.printLength = static_cast<USHORT>(printBytes);
  std::vector<char> buf(total, 0);
  std::memcpy(buf.data(), &head, sizeof head);
  std::memcpy(buf.data() + sizeof head, substitute.data(), subBytes);
  std::memcpy(buf.data() + sizeof head + head.printOffset, print.data(), printBytes);

  const std::wstring w = win::widenPath(dest);
  {
    Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD got = 0;
    if (!h.valid() || !DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, buf.data(),
                                       static_cast<DWORD>(total), nullptr, 0, &got, nullptr)) {
      return false;
    }
  }
  // A junction may be made to a place the system then won't follow it to
  // (a folder on a network drive); only one that leads somewhere counts.
  Handle followed(CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return followed.valid();
}

// Copies the folder source to dest, which does not exist yet, with
// everything in it. A link inside is copied as what it leads to.
Error copyTree(const std::string& source, const std::string& dest, int depth) {
  if (depth > kMaxCopyDepth) return win::pathError("copy", source, ERROR_CANT_RESOLVE_FILENAME);
  if (!CreateDirectoryW(win::widenPath(dest).c_str(), nullptr)) {
    return win::pathError("mkdir", dest, GetLastError());
  }
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileExW(win::widenPath(source + "\\*").c_str(), FindExInfoBasic, &fd,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return win::pathError("open", source, GetLastError());
  Error err;
  do {
    const std::wstring_view name(fd.cFileName);
    if (name == L"." || name == L"..") continue;
    const std::string from = source + "\\" + win::narrow(name);
    const std::string to = dest + "\\" + win::narrow(name);
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      err = copyTree(from, to, depth + 1);
    } else if (!CopyFileW(win::widenPath(from).c_str(), win::widenPath(to).c_str(), TRUE)) {
      err = win::pathError("copy", from, GetLastError());
    }
  } while (!err && FindNextFileW(find, &fd));
  DWORD e = err ? ERROR_SUCCESS : GetLastError();
  FindClose(find);
  if (!err && e != ERROR_NO_MORE_FILES) err = win::pathError("read", source, e);
  return err;
}

Result<Shared> shareFolder(const std::string& source, const std::string& dest) {
  const std::wstring w = win::widenPath(dest);
  if (!CreateDirectoryW(w.c_str(), nullptr)) {
    return {{}, win::pathError("mkdir", dest, GetLastError())};
  }
  if (makeJunction(source, dest)) return {Shared::Junction, {}};
  // No junction on this file system, or none to a folder elsewhere (a
  // network share): the session gets its own copy. Removing the folder
  // takes a junction that was made but led nowhere with it, and nothing
  // that it leads to.
  RemoveDirectoryW(w.c_str());
  if (Error err = copyTree(source, dest, 0)) {
    // A part copy left in place would pass for the session's own copy at
    // every later start, so one that stays is named.
    if (Error rerr = fs::removeAll(dest)) {
      return {{},
              wrapWithText(err.message() + "; the part already copied is left: " + rerr.message(),
                           err)};
    }
    return {{}, err};
  }
  return {Shared::Copy, {}};
}

Result<Shared> shareFile(const std::string& source, const std::string& dest) {
  const std::wstring from = win::widenPath(source);
  const std::wstring to = win::widenPath(dest);
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return {Shared::HardLink, {}};
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) {
    return {{}, win::pathError("link", dest, e)};
  }
  // Another volume, or a file system without hard links (FAT, most network
  // shares).
  if (CopyFileW(from.c_str(), to.c_str(), TRUE)) return {Shared::Copy, {}};
  return {{}, win::pathError("copy", source, GetLastError())};
}

std::wstring fileName(std::wstring_view path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

ULONGLONG creationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// The full path of the program that started yav; empty when it has ended
// or can't be looked at.
std::wstring parentImage() {
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap.valid()) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  if (parent == 0) return {};
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent));
  if (!process.valid()) return {};
  // A parent that has ended leaves its number free for a later process,
  // which is then younger than yav.
  const ULONGLONG born = creationTime(process.get());
  if (born == 0 || born > creationTime(GetCurrentProcess())) return {};
  std::vector<wchar_t> buf(32768);
  DWORD n = static_cast<DWORD>(buf.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, buf.data(), &n)) return {};
  return std::wstring(buf.data(), n);
}

}  // namespace

Result<Shared> shareSetting(const std::string& source, const std::string& dest, bool folder) {
  return folder ? shareFolder(source, dest) : shareFile(source, dest);
}

Result<std::string> personsShell() {
  const std::wstring parent = parentImage();
  const std::wstring name = fileName(parent);
  if (sameName(name, L"powershell.exe") || sameName(name, L"pwsh.exe")) {
    return {win::narrow(parent), {}};
  }
  std::string comspec = env::get("ComSpec");
  if (!comspec.empty()) return {comspec, {}};
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {{}, win::sysError("GetSystemDirectory", GetLastError())};
  return {win::narrow(std::wstring_view(sys, n)) + "\\cmd.exe", {}};
}

}  // namespace yav::session::detail
