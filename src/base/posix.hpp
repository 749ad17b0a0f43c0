// Helpers for the POSIX layer only: errors from errno values, worded the way
// the rest of the program words system errors ("open /x: no such file or
// directory").
#pragma once
#ifndef _WIN32

#include <cerrno>
#include <string>

#include "base/error.hpp"

namespace yav::posix {

// The C library's message for an errno value with its first letter in lower
// case.
std::string errnoText(int err);

// A PathError for a failed call on path; notExist when err is ENOENT.
Error pathError(std::string op, std::string path, int err);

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
