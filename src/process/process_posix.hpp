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
// default actions back. A child of its own session (ownSession) is also out
// of reach of the terminal's signals.
class ChildSignals {
 public:
  explicit ChildSignals(bool ownSession = false);
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Makes the child of actions and attrs get no file of ours but those it is
// given in actions (dup2 targets) and the standard streams of keepStd, even
// where a file was opened without close-on-exec: every descriptor from
// firstClosed up is closed (Linux), or only what actions names is kept
// (macOS). 0, or the error number of a system that refused.
int limitInheritance(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attrs, int firstClosed,
                     const bool keepStd[3]);

// The argument vector execve takes: path, then args, then a null pointer.
// It points into the strings, which must outlive it.
std::vector<char*> argvOf(const std::string& path, const std::vector<std::string>& args);

// A child's wait status as a shell reports it: its exit code, or 128 and
// the number of the signal that ended it.
int exitStatus(int waitStatus);

}  // namespace yav::process::detail
