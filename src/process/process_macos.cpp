#include <signal.h>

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

}  // namespace detail

}  // namespace yav::process
