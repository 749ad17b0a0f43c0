// The POSIX process layer's own pieces: spawn helpers (process_posix.cpp) and
// the signal waits Linux and macOS do differently (process_linux.cpp,
// process_macos.cpp).
#pragma once

#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

namespace yav::process::detail {

// Waits for one of the signals of set, which are blocked, and takes it: its
// number, or -1 when the wait failed (as when another signal came).
int waitSignal(const sigset_t& set);

// Takes every signal of set that is pending, without waiting.
void dropPending(const sigset_t& set);

// Spawn attributes for a child that must react to signals as any program
// started from a shell does: a blocked or ignored signal survives exec, so
// the mask is emptied and the signals a terminal or yav sends get their
// default actions back.
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// The argument vector execve takes: path, then args, then a null pointer.
// It points into the strings, which must outlive it.
std::vector<char*> argvOf(const std::string& path, const std::vector<std::string>& args);

// A child's wait status as a shell reports it: its exit code, or 128 and
// the number of the signal that ended it.
int exitStatus(int waitStatus);

}  // namespace yav::process::detail
