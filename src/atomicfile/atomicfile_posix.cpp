#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "atomicfile/platform.hpp"
#include "base/posix.hpp"

namespace yav::atomicfile::detail {

using posix::pathError;
using posix::retryEintr;

Result<FileHandle> create(const std::string& path, unsigned mode) {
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

Error write(FileHandle h, const std::string& path, std::string_view data) {
  const int fd = static_cast<int>(h);
  while (!data.empty()) {
    ssize_t n = retryEintr([&] { return ::write(fd, data.data(), data.size()); });
    if (n < 0) return pathError("write", path, errno);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Error close(FileHandle h, const std::string& path, bool sync) {
  const int fd = static_cast<int>(h);
  Error err;
  if (sync && retryEintr([&] { return ::fsync(fd); }) != 0) err = pathError("sync", path, errno);
  if (::close(fd) != 0 && !err && errno != EINTR) err = pathError("close", path, errno);
  return err;
}

Result<std::string> linkTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  // A link's size is the length of its text on most file systems, but not
  // on all of them.
  std::string text(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) {
      // Replaced by a plain file or removed since the lstat: no link now.
      if (errno == EINVAL || errno == ENOENT) return {};
      return {{}, pathError("readlink", path, errno)};
    }
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  if (text.empty()) return {{}, pathError("readlink", path, EINVAL)};
  if (text[0] == '/') return {std::move(text), {}};
  // Joined as written, never cleaned: ".." in the text means the parent of
  // the folder the link is really in, which need not be the one the path
  // spells when a folder on the way is itself a link.
  const std::string folder = folderOf(path);
  if (folder == ".") return {std::move(text), {}};
  return {folder == "/" ? "/" + text : folder + "/" + text, {}};
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void syncDir(const std::string& folder) {
  int fd = retryEintr([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace yav::atomicfile::detail
