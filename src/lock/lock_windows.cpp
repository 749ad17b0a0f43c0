#include <windows.h>

#include <atomic>

#include "base/win.hpp"
#include "lock/platform.hpp"

namespace yav::lock::detail {

using win::pathError;
using win::widenPath;

Result<Mkdir> makeFolder(const std::string& path) {
  if (CreateDirectoryW(widenPath(path).c_str(), nullptr)) return {Mkdir::Taken, {}};
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS) return {Mkdir::Busy, {}};
  if (e == ERROR_PATH_NOT_FOUND) return {Mkdir::NoParent, {}};
  return {{}, pathError("mkdir", path, e)};
}

// Without MOVEFILE_REPLACE_EXISTING a move never replaces what is there.
Result<Move> moveFolderIfFree(const std::string& from, const std::string& to) {
  if (MoveFileExW(widenPath(from).c_str(), widenPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return {Move::Moved, {}};
  }
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return {Move::Busy, {}};
  return {{}, pathError("rename", from, e)};
}

Error stamp(const std::string& path, const timeutil::Time& when) {
  // A folder opens only with backup semantics; writing its times needs no
  // more access than that.
  HANDLE h = CreateFileW(widenPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return pathError("utime", path, GetLastError());
  const FILETIME ft = win::toFileTime(when);
  Error err;
  if (!SetFileTime(h, nullptr, nullptr, &ft)) err = pathError("utime", path, GetLastError());
  CloseHandle(h);
  return err;
}

Result<timeutil::Time> stampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(widenPath(path).c_str(), GetFileExInfoStandard, &info)) {
    return {{}, pathError("stat", path, GetLastError())};
  }
  return {win::fromFileTime(info.ftLastWriteTime), {}};
}

Error removeFolder(const std::string& path) {
  if (RemoveDirectoryW(widenPath(path).c_str())) return {};
  DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {};
  return pathError("rmdir", path, e);
}

void closeRunFile(std::intptr_t handle) {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// A LockFileEx lock goes with the process that took it, even while a child
// holds a copy of the handle. Share modes go with the open file itself: the
// shared holders read and let others read, the one alone shares nothing, so
// each kind is a sharing violation for the other. The handle is not
// inheritable (no security attributes) unless handed to a child on purpose.
Result<std::intptr_t> tryHold(const std::string& path, bool shared) {
  DWORD access = shared ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD share = shared ? FILE_SHARE_READ : 0;
  HANDLE h = CreateFileW(widenPath(path).c_str(), access, share, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) return {reinterpret_cast<std::intptr_t>(h), {}};
  DWORD e = GetLastError();
  if (e == ERROR_SHARING_VIOLATION) return {-1, {}};
  return {-1, pathError("open", path, e)};
}

namespace {

std::atomic<int> gDepth{0};
std::atomic<bool> gQuit{false};

// Windows ends the process once the handlers of a close, logoff or shutdown
// return (and at the latest after about five seconds); waiting here lets the
// main thread remove its locks first. Everything else goes on to the next
// handler.
BOOL WINAPI onQuit(DWORD type) {
  if (type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT && type != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  gQuit.store(true);
  for (int i = 0; i < 400 && gDepth.load() > 0; ++i) Sleep(10);
  return FALSE;
}

}  // namespace

void holdOffQuit() {
  if (gDepth.fetch_add(1) == 0) SetConsoleCtrlHandler(onQuit, TRUE);
}

bool quitPending() {
  return gQuit.load();
}

void resumeQuit() {
  if (gDepth.load() > 0 && gDepth.fetch_sub(1) == 1) SetConsoleCtrlHandler(onQuit, FALSE);
}

}  // namespace yav::lock::detail
