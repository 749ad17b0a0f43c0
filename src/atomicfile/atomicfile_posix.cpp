#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "atomicfile/platform.hpp"
#include "base/posix.hpp"

namespace yav::atomicfile::detail {

using posix::pathError;
using posix::retryEintr;

Result<Handle> create(const std::string& path, unsigned mode) {
  // O_NOFOLLOW: a link planted at the temporary name must not send the
  // credentials (and the mode change) to some other file.
  int fd = retryEintr([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  });
  if (fd < 0) return {{}, pathError("open", path, errno)};
  // open's mode only counts for a new file and passes through the umask; a
  // stale temporary file must not lend its mode to the result.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    Error err = pathError("chmod", path, errno);
    ::close(fd);
    return {{}, err};
  }
  return {fd, {}};
}

Error write(Handle h, const std::string& path, std::string_view data) {
  const int fd = static_cast<int>(h);
  while (!data.empty()) {
    ssize_t n = retryEintr([&] { return ::write(fd, data.data(), data.size()); });
    if (n < 0) return pathError("write", path, errno);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Error close(Handle h, const std::string& path, bool sync) {
  const int fd = static_cast<int>(h);
  Error err;
  if (sync && retryEintr([&] { return ::fsync(fd); }) != 0) err = pathError("sync", path, errno);
  if (::close(fd) != 0 && !err && errno != EINTR) err = pathError("close", path, errno);
  return err;
}

void syncDir(const std::string& folder) {
  int fd = retryEintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace yav::atomicfile::detail
