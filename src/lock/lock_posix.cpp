#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/posix.hpp"
#include "lock/platform.hpp"

namespace yav::lock::detail {

using posix::pathError;
using posix::retryEintr;

Result<Mkdir> makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return {Mkdir::Taken, {}};
  if (errno == EEXIST) return {Mkdir::Busy, {}};
  if (errno == ENOENT) return {Mkdir::NoParent, {}};
  return {{}, pathError("mkdir", path, errno)};
}

Result<Move> moveFolderIfFree(const std::string& from, const std::string& to) {
  if (posix::renameNoReplace(from.c_str(), to.c_str()) == 0) return {Move::Moved, {}};
  if (errno == EEXIST) return {Move::Busy, {}};
  if (errno == ENOTSUP) return {Move::Unsupported, {}};
  return {{}, pathError("rename", from, errno)};
}

Error stamp(const std::string& path, const timeutil::Time& when) {
  struct timespec t;
  t.tv_sec = static_cast<time_t>(when.sec);
  t.tv_nsec = when.nsec;
  const struct timespec times[2] = {t, t};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return pathError("utime", path, errno);
  return {};
}

Result<timeutil::Time> stampOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {{}, pathError("stat", path, errno)};
  const timespec mtime = posix::modifiedAt(st);
  return {
      {static_cast<std::int64_t>(mtime.tv_sec), static_cast<std::int32_t>(mtime.tv_nsec), false},
      {}};
}

Error removeFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return pathError("rmdir", path, errno);
  return {};
}

void closeRunFile(std::intptr_t handle) {
  ::close(static_cast<int>(handle));
}

// A flock belongs to the open file description, which a child shares with
// every descriptor it inherits; it is never dropped with LOCK_UN, which
// would drop it for the children too.
Result<std::intptr_t> tryHold(const std::string& path, bool shared) {
  int fd = retryEintr(
      [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); });
  if (fd < 0) return {-1, pathError("open", path, errno)};
  int how = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  if (retryEintr([&] { return ::flock(fd, how); }) == 0) return {fd, {}};
  int e = errno;
  ::close(fd);
  if (e == EWOULDBLOCK) return {-1, {}};
  return {-1, pathError("lock", path, e)};
}

namespace {

int gDepth = 0;
sigset_t gSaved;

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

// Blocked, not ignored: a signal that comes meanwhile stays pending and
// takes effect the moment the locks are gone.
void holdOffQuit() {
  if (gDepth++ > 0) return;
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kQuitSignals) sigaddset(&quit, sig);
  ::sigprocmask(SIG_BLOCK, &quit, &gSaved);
}

bool quitPending() {
  if (gDepth == 0) return false;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int sig : kQuitSignals) {
    // One that was blocked before the hold is not ours to act on.
    if (sigismember(&pending, sig) == 1 && sigismember(&gSaved, sig) != 1) return true;
  }
  return false;
}

void resumeQuit() {
  if (gDepth == 0 || --gDepth > 0) return;
  ::sigprocmask(SIG_SETMASK, &gSaved, nullptr);
}

}  // namespace yav::lock::detail
