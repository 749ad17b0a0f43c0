// Helpers for the POSIX layer only: errors from errno values, worded the way
// the rest of the program words system errors ("open /x: no such file or
// directory"), and the few calls that Linux and macOS make differently.
#pragma once
#ifndef _WIN32

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace yav::posix {

// The C library's message for an errno value with its first letter in lower
// case.
std::string errnoText(int err);

// A PathError for a failed call on path; notExist when err is ENOENT.
Error pathError(std::string op, std::string path, int err);

// Calls that Linux and macOS spell differently, or that only Linux has
// (posix_linux.cpp, posix_macos.cpp).

// When the file of st was last modified.
timespec modifiedAt(const struct stat& st);

// Hints for a fresh private mapping of len bytes at p whose first n bytes are
// about to be written: huge pages, and all of it at once. A system without
// them, or that turned them off, takes the hints as nothing.
void adviseFreshBuffer(void* p, std::size_t len, std::size_t n);

// Waits until fd has something for read() (input, its end or an error), with
// the signal mask set to mask while it waits, in one step: a signal that mask
// lets in ends the wait even when it came before the wait began. As poll():
// above 0 when fd is ready, -1 with errno EINTR when a signal came.
int waitReadable(int fd, const sigset_t& mask);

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

// Retries a system call while it fails with EINTR.
template <class F>
auto retryEintr(F&& f) -> decltype(f()) {
  for (;;) {
    auto r = f();
    if (!(r == -1 && errno == EINTR)) return r;
  }
}

}  // namespace yav::posix

#endif
