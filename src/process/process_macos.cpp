#include <signal.h>
#include <spawn.h>

#include <cerrno>

#include "process/process_posix.hpp"

namespace yav::process {

namespace detail {

// macOS has neither sigwaitinfo() nor sigtimedwait(); sigwait() takes a
// pending signal at once and waits only when none is.
int waitSignal(const sigset_t& set) {
  int sig = 0;
  int rc = ::sigwait(&set, &sig);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return sig;
}

void dropPending(const sigset_t& set) {
  for (;;) {
    sigset_t pending, take;
    if (::sigpending(&pending) != 0) return;
    sigemptyset(&take);
    bool any = false;
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sigismember(&set, sig) == 1 && sigismember(&pending, sig) == 1) {
        sigaddset(&take, sig);
        any = true;
      }
    }
    int sig = 0;
    if (!any || ::sigwait(&take, &sig) != 0) return;
  }
}

int limitInheritance(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attrs, int,
                     const bool keepStd[3]) {
  // Apple's flag closes every descriptor that actions does not name, the
  // inherited standard streams included unless they are named too.
  for (int fd = 0; fd < 3; ++fd) {
    if (!keepStd[fd]) continue;
    if (int rc = ::posix_spawn_file_actions_addinherit_np(&actions, fd)) return rc;
  }
  short flags = 0;
  if (int rc = ::posix_spawnattr_getflags(&attrs, &flags)) return rc;
  return ::posix_spawnattr_setflags(&attrs,
                                    static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT));
}

}  // namespace detail

}  // namespace yav::process
