#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/backoff.hpp"
#include "base/fs.hpp"
#include "base/fs_platform.hpp"
#include "base/win.hpp"

namespace yav::fs {

using win::pathError;
using win::widenPath;

char separator() {
  return '\\';
}

PathStyle nativeStyle() {
  return PathStyle::Windows;
}

namespace {

class Find {
 public:
  explicit Find(HANDLE h) : h_(h) {}
  ~Find() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  Find(const Find&) = delete;
  Find& operator=(const Find&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool isDotW(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Symbolic links and junctions to folders are links, not folders: listing
// and deleting must not walk into them.
bool isLinkAttrs(DWORD attrs, DWORD reparseTag) {
  return (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

std::wstring pattern(const std::string& path) {
  std::wstring w = widenPath(path);
  if (!w.empty() && w.back() != L'\\' && w.back() != L'/' && w.back() != L':') w += L'\\';
  w += L'*';
  return w;
}

Result<std::vector<DirEntry>> listDir(const std::string& path) {
  std::vector<DirEntry> out;
  WIN32_FIND_DATAW fd;
  Find find(FindFirstFileExW(pattern(path).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return {std::move(out), {}};  // an empty drive root
    return {{}, pathError("readdir", path, e)};
  }
  do {
    if (isDotW(fd.cFileName)) continue;
    bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
               !isLinkAttrs(fd.dwFileAttributes, fd.dwReserved0);
    out.push_back({win::narrow(fd.cFileName), dir});
  } while (FindNextFileW(find.get(), &fd));
  if (DWORD e = GetLastError(); e != ERROR_NO_MORE_FILES)
    return {{}, pathError("readdir", path, e)};
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return {std::move(out), {}};
}

// Deletes a file; a read-only one has that attribute taken away first, as
// deleting is what the caller asked for.
bool deleteFile(const std::wstring& w) {
  if (DeleteFileW(w.c_str())) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  SetFileAttributesW(w.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileW(w.c_str())) return true;
  DWORD e = GetLastError();
  SetFileAttributesW(w.c_str(), attrs);
  SetLastError(e);
  return false;
}

bool removeDirectory(const std::wstring& w) {
  // A file deleted a moment ago can linger until the last handle to it
  // closes (a virus scanner, an indexer), keeping the folder non-empty.
  Backoff backoff(std::chrono::milliseconds(10), std::chrono::milliseconds(100), 1,
                  std::chrono::milliseconds(10));
  for (int attempt = 0;; ++attempt) {
    if (RemoveDirectoryW(w.c_str())) return true;
    DWORD e = GetLastError();
    if (e == ERROR_ACCESS_DENIED) {
      DWORD attrs = GetFileAttributesW(w.c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(w.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
        continue;
      }
    }
    if (e != ERROR_DIR_NOT_EMPTY || attempt >= 10) {
      SetLastError(e);
      return false;
    }
    backoff.pause();
  }
}

Error removeTree(const std::string& path) {
  const std::wstring w = widenPath(path);
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &info)) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {};
    return pathError("remove", path, e);
  }
  const DWORD attrs = info.dwFileAttributes;
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (deleteFile(w)) return {};
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? Error() : pathError("remove", path, e);
  }
  Error first;
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    auto [entries, err] = listDir(path);
    if (err) return err;
    for (const DirEntry& e : entries) {
      Error childErr = removeTree(path + "\\" + e.name);
      if (childErr && !first) first = childErr;
    }
  }
  // A link to a folder goes with RemoveDirectoryW and takes nothing with it.
  if (removeDirectory(w)) return first;
  DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return first;
  return first ? first : pathError("remove", path, e);
}

// Another program that has a file open without sharing it (a virus scanner,
// an indexer, a backup tool, an editor) makes opening, reading or renaming
// it fail until it lets go, which is usually a moment later. attempt()
// returns ERROR_SUCCESS or the error it met; it runs again while held(error)
// takes the error for such a hold, for up to two seconds (not at all under
// an Impatient). Gives the last error.
template <typename Attempt, typename Held>
DWORD waitOutHold(Attempt attempt, Held held) {
  const bool wait = waitsOutHolds();
  const ULONGLONG deadline = GetTickCount64() + 2000;
  Backoff backoff(std::chrono::milliseconds(10), std::chrono::milliseconds(100), 1,
                  std::chrono::milliseconds(10));
  for (;;) {
    const DWORD e = attempt();
    if (e == ERROR_SUCCESS || !held(e) || !wait || GetTickCount64() >= deadline) return e;
    backoff.pause();
  }
}

bool heldForReading(DWORD e) {
  return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

}  // namespace

namespace detail {

char* allocate(std::size_t n) {
  return new char[n];
}

void release(char* p, std::size_t) {
  delete[] p;
}

InFile::~InFile() {
  if (h_ != -1) CloseHandle(reinterpret_cast<HANDLE>(h_));
}

Error InFile::open(const std::string& path, std::size_t& sizeHint) {
  path_ = path;
  const std::wstring w = widenPath(path);
  HANDLE h = INVALID_HANDLE_VALUE;
  const DWORD e = waitOutHold(
      [&] {
        h = CreateFileW(w.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
      },
      heldForReading);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder refuses to be opened as a file with no more than "access
    // denied", which would send the person looking at permissions.
    if (e == ERROR_ACCESS_DENIED && isDir(path)) {
      return makeError<PathError>("open", path, "Is a folder, not a file", false);
    }
    return pathError("open", path, e);
  }
  h_ = reinterpret_cast<std::intptr_t>(h);
  // A pipe or a device could make a read wait for ever, and holds nothing
  // yav could use.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    return makeError<PathError>("open", path, "not a regular file", false);
  }
  LARGE_INTEGER size;
  sizeHint = 0;
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
    sizeHint = static_cast<std::size_t>(size.QuadPart);
  }
  return {};
}

// A mapped file cannot be replaced while the mapping lasts, and Claude Code
// replaces its config by renaming a new one over it: Windows reads it.
const char* InFile::map(std::size_t) {
  return nullptr;
}

void InFile::unmap(const char*, std::size_t) {}

bool InFile::unchanged() const {
  return true;
}

Result<std::size_t> InFile::read(char* buf, std::size_t n) {
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  DWORD got = 0;
  // A range locked by its holder (LockFileEx) refuses the read, not the open.
  const DWORD e = waitOutHold(
      [&] {
        return ReadFile(reinterpret_cast<HANDLE>(h_), buf, want, &got, nullptr) ? ERROR_SUCCESS
                                                                                : GetLastError();
      },
      heldForReading);
  if (e != ERROR_SUCCESS) {
    if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) return {0, {}};
    return {{}, pathError("read", path_, e)};
  }
  return {got, {}};
}

}  // namespace detail

Result<std::vector<DirEntry>> readDir(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widenPath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return {{}, pathError("open", path, GetLastError())};
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {{}, pathError("readdir", path, ERROR_DIRECTORY)};
  }
  return listDir(path);
}

bool exists(const std::string& path) {
  return GetFileAttributesW(widenPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string versionOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(widenPath(path).c_str(), GetFileExInfoStandard, &info)) return {};
  auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return std::to_string(join(info.nFileSizeHigh, info.nFileSizeLow)) + " " +
         std::to_string(
             join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
}

bool isDir(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widenPath(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<unsigned> modeOf(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widenPath(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return (attrs & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(widenPath(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

bool sameFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics open folders too; no access is asked for, so no
    // other program's hold on the file is in the way.
    HANDLE h = CreateFileW(widenPath(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!identity(a, ia) || !identity(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool isLink(const std::string& path) {
  DWORD attrs = GetFileAttributesW(widenPath(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string absolute(const std::string& path) {
  const std::wstring w = widenPath(path);
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  DWORD m = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (m == 0 || m >= n) return {};
  full.resize(m);
  if (full.starts_with(L"\\\\?\\UNC\\"))
    full = L"\\\\" + full.substr(8);
  else if (full.starts_with(L"\\\\?\\"))
    full = full.substr(4);
  return clean(win::narrow(full));
}

Result<std::string> resolve(const std::string& path) {
  // The ordinary drive form rather than the \\?\ form the system gives.
  HANDLE h = CreateFileW(widenPath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return {{}, pathError("open", path, GetLastError())};
  }
  win::Handle closer(h);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {{}, pathError("resolve", path, GetLastError())};
    // Too small a buffer gives the size needed, terminating zero included.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  std::wstring_view v = buf;
  if (v.starts_with(L"\\\\?\\UNC\\")) return {"\\\\" + win::narrow(v.substr(8)), {}};
  if (v.starts_with(L"\\\\?\\")) return {win::narrow(v.substr(4)), {}};
  return {win::narrow(v), {}};
}

Error detail::mkdirOne(const std::string& path, unsigned) {
  if (!CreateDirectoryW(widenPath(path).c_str(), nullptr)) {
    return pathError("mkdir", path, GetLastError());
  }
  return {};
}

Error tighten(const std::string&, unsigned) {
  return {};
}

Error rename(const std::string& from, const std::string& to) {
  const std::wstring wfrom = widenPath(from);
  const std::wstring wto = widenPath(to);
  // A program reading either file without FILE_SHARE_DELETE is a hold too,
  // and gives ERROR_ACCESS_DENIED when the held file is the target. A folder
  // in the target's place gives the same, but waiting cannot change that.
  const DWORD e = waitOutHold(
      [&] {
        return MoveFileExW(wfrom.c_str(), wto.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? ERROR_SUCCESS
                   : GetLastError();
      },
      [&](DWORD err) {
        return err == ERROR_SHARING_VIOLATION || (err == ERROR_ACCESS_DENIED && !isDir(to));
      });
  if (e != ERROR_SUCCESS) return pathError("rename", from + " " + to, e);
  return {};
}

Error removeFile(const std::string& path) {
  if (!deleteFile(widenPath(path))) return pathError("remove", path, GetLastError());
  return {};
}

Error removeAll(const std::string& path) {
  if (path.empty()) return {};
  return removeTree(path);
}

}  // namespace yav::fs
