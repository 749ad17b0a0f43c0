#include <stdio.h>
#include <sys/select.h>

#include "base/posix.hpp"

namespace yav::posix {

timespec modifiedAt(const struct stat& st) {
  return st.st_mtimespec;
}

// macOS has neither hint; its pages come in as they are first touched.
void adviseFreshBuffer(void*, std::size_t, std::size_t) {}

// macOS has no ppoll(); pselect() sets the mask and waits in one step too.
int waitReadable(int fd, const sigset_t& mask) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  return ::pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &mask);
}

int renameNoReplace(const char* from, const char* to) {
  if (::renamex_np(from, to, RENAME_EXCL) == 0) return 0;
  if (errno == EINVAL) errno = ENOTSUP;
  return -1;
}

}  // namespace yav::posix
