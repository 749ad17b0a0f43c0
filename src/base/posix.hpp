// Helpers for the POSIX layer only: errors from errno values, worded the way
// the rest of the program words system errors ("open /x: no such file or
// directory"), and the few calls that Linux and macOS make differently.
#pragma once
#ifndef _WIN32

#include <signal.h>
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

// Renames from to to only where nothing is at to, in one step, as rename()
// does otherwise: -1 with errno EEXIST when something is there, and
// ENOTSUP where the file system cannot do it.
int renameNoReplace(const char* from, const char* to);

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
