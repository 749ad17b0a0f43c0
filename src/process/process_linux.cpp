#include <signal.h>
#include <time.h>

#include <cerrno>

#include "process/process_posix.hpp"

namespace yav::process {

namespace detail {

int waitSignal(const sigset_t& set) {
  return ::sigwaitinfo(&set, nullptr);
}

void dropPending(const sigset_t& set) {
  timespec now{0, 0};
  while (::sigtimedwait(&set, nullptr, &now) > 0) {
  }
}

}  // namespace detail

}  // namespace yav::process
