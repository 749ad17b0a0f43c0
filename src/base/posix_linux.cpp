#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/posix.hpp"

namespace yav::posix {

timespec modifiedAt(const struct stat& st) {
  return st.st_mtim;
}

void adviseFreshBuffer(void* p, std::size_t len, std::size_t n) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  (void)::madvise(p, len, MADV_HUGEPAGE);
  (void)::madvise(p, (n + page - 1) / page * page, MADV_POPULATE_WRITE);
}

int waitReadable(int fd, const sigset_t& mask) {
  struct pollfd p = {fd, POLLIN, 0};
  return ::ppoll(&p, 1, nullptr, &mask);
}

int renameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) errno = ENOTSUP;
  return -1;
}

}  // namespace yav::posix
