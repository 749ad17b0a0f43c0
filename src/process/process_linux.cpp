#include <signal.h>
#include <spawn.h>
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

int limitInheritance(posix_spawn_file_actions_t& actions, posix_spawnattr_t&, int firstClosed,
                     const bool[3]) {
  // Inherited standard streams sit below firstClosed and stay as they are.
  return ::posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
}

}  // namespace detail

}  // namespace yav::process
