#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/fs.hpp"
#include "base/fs_platform.hpp"
#include "base/posix.hpp"

namespace yav::fs {

using posix::pathError;
using posix::retryEintr;

char separator() {
  return '/';
}

PathStyle nativeStyle() {
  return PathStyle::Posix;
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class Dir {
 public:
  explicit Dir(DIR* d) : d_(d) {}
  ~Dir() {
    if (d_ != nullptr) ::closedir(d_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  DIR* get() const { return d_; }

 private:
  DIR* d_;
};

bool isDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Lists the entries of an open folder (without "." and ".."); takes over fd.
Result<std::vector<DirEntry>> listDir(int fd, const std::string& path) {
  Dir d(::fdopendir(fd));
  if (d.get() == nullptr) {
    int e = errno;
    ::close(fd);
    return {{}, pathError("fdopendir", path, e)};
  }
  std::vector<DirEntry> out;
  for (;;) {
    errno = 0;
    struct dirent* ent = ::readdir(d.get());
    if (ent == nullptr) {
      if (errno != 0) return {{}, pathError("readdirent", path, errno)};
      break;
    }
    if (isDot(ent->d_name)) continue;
    bool dir = ent->d_type == DT_DIR;
    if (ent->d_type == DT_UNKNOWN) {
      // Some file systems leave the type out of their entries.
      struct stat st;
      if (::fstatat(::dirfd(d.get()), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        dir = S_ISDIR(st.st_mode);
      }
    }
    out.push_back({ent->d_name, dir});
  }
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return {std::move(out), {}};
}

// Deletes name inside the folder parentFd, and everything in it when it is a
// folder. Working through folder handles and never following a symbolic link
// keeps a link swapped in meanwhile from redirecting the deletion elsewhere.
Error removeAt(int parentFd, const char* name, const std::string& path) {
  if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR && errno != EPERM && errno != EACCES) {
    return pathError("unlinkat", path, errno);
  }
  int fd = retryEintr(
      [&] { return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return pathError("openfdat", path, errno);
  }
  Error first;
  {
    Fd dirFd(fd);
    int listFd = ::dup(dirFd.get());
    if (listFd < 0) return pathError("dup", path, errno);
    auto [entries, err] = listDir(listFd, path);
    if (err) return err;
    for (const DirEntry& e : entries) {
      Error childErr = removeAt(dirFd.get(), e.name.c_str(), path + "/" + e.name);
      if (childErr && !first) first = childErr;
    }
  }
  if (::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return first;
  if (first) return first;
  return pathError("unlinkat", path, errno);
}

}  // namespace

namespace detail {

namespace {

// What tells a write in place: the size, and the time the bytes last
// changed, which every write sets. Not the time anything about the file
// changed: a rename over the file, which leaves its bytes alone, sets that.
void stamp(const struct stat& st, std::uint64_t out[2]) {
  const timespec modified = posix::modifiedAt(st);
  out[0] = static_cast<std::uint64_t>(st.st_size);
  out[1] = static_cast<std::uint64_t>(modified.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(modified.tv_nsec);
}

// Below this, a buffer comes from the heap like any other.
constexpr std::size_t kLargeBuffer = 1 << 20;
constexpr std::size_t kHugePage = 2 << 20;

std::size_t roundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

char* allocate(std::size_t n) {
  if (n < kLargeBuffer) return new char[n];
  // Huge pages need an aligned stretch: take one page more than needed and
  // give back what lies outside the aligned part.
  const std::size_t len = roundUp(n, kHugePage);
  void* mapped =
      ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = roundUp(base, kHugePage);
  if (start > base) ::munmap(mapped, start - base);
  ::munmap(reinterpret_cast<void*>(start + len), base + kHugePage - start);
  auto* p = reinterpret_cast<char*>(start);
  // Without the hints the buffer still works, only slower.
  posix::adviseFreshBuffer(p, len, n);
  return p;
}

void release(char* p, std::size_t n) {
  if (n < kLargeBuffer) {
    delete[] p;
  } else {
    ::munmap(p, roundUp(n, kHugePage));
  }
}

InFile::~InFile() {
  if (h_ >= 0) ::close(static_cast<int>(h_));
}

Error InFile::open(const std::string& path, std::size_t& sizeHint) {
  path_ = path;
  // Opening a FIFO waits for a writer unless told not to; for a regular
  // file the flag changes nothing.
  int fd = retryEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return pathError("open", path, errno);
  h_ = fd;
  struct stat st;
  sizeHint = 0;
  if (::fstat(fd, &st) != 0) return pathError("stat", path, errno);
  // Whatever is not a file (a FIFO, a device, a socket) could make a read
  // wait for ever, and holds nothing yav could use.
  if (S_ISDIR(st.st_mode)) return pathError("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return makeError<PathError>("open", path, "not a regular file", false);
  if (st.st_size > 0) sizeHint = static_cast<std::size_t>(st.st_size);
  stamp(st, stamp_);
  return {};
}

const char* InFile::map(std::size_t n) {
  void* p = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, static_cast<int>(h_), 0);
  return p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
}

void InFile::unmap(const char* p, std::size_t n) {
  ::munmap(const_cast<char*>(p), n);
}

bool InFile::unchanged() const {
  struct stat st;
  std::uint64_t now[2];
  if (::fstat(static_cast<int>(h_), &st) != 0) return false;
  stamp(st, now);
  return std::equal(now, now + 2, stamp_);
}

Result<std::size_t> InFile::read(char* buf, std::size_t n) {
  ssize_t got = retryEintr([&] { return ::read(static_cast<int>(h_), buf, n); });
  if (got < 0) return {{}, pathError("read", path_, errno)};
  return {static_cast<std::size_t>(got), {}};
}

}  // namespace detail

Result<std::vector<DirEntry>> readDir(const std::string& path) {
  int fd = retryEintr([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return {{}, pathError("open", path, errno)};
  return listDir(fd, path);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string versionOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  const timespec mtime = posix::modifiedAt(st);
  return std::to_string(st.st_size) + " " + std::to_string(mtime.tv_sec) + "." +
         std::to_string(mtime.tv_nsec) + " " + std::to_string(st.st_ino);
}

bool isDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<unsigned> modeOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return clean(path);
  std::string here(PATH_MAX, '\0');
  if (::getcwd(here.data(), here.size()) == nullptr) return {};
  here.resize(here.find('\0'));
  return join({here, path});
}

Result<std::string> resolve(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {{}, pathError("realpath", path, errno)};
  std::string out(resolved);
  ::free(resolved);
  return {std::move(out), {}};
}

Error detail::mkdirOne(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    return pathError("mkdir", path, errno);
  }
  return {};
}

Error tighten(const std::string& path, unsigned mode) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return pathError("stat", path, errno);
  if (!S_ISDIR(st.st_mode) || (st.st_mode & 07777 & ~mode) == 0) return {};
  if (::chmod(path.c_str(), st.st_mode & 07777 & mode) != 0) return pathError("chmod", path, errno);
  return {};
}

Error rename(const std::string& from, const std::string& to) {
  auto fail = [&](int e) { return pathError("rename", from + " " + to, e); };
  // rename(2) would put a folder in place of an empty folder; replacing a
  // folder is never what a caller of this means.
  struct stat toSt;
  if (::lstat(to.c_str(), &toSt) == 0 && S_ISDIR(toSt.st_mode)) {
    struct stat fromSt;
    if (::lstat(from.c_str(), &fromSt) != 0) return fail(errno);
    if (from == to || fromSt.st_dev != toSt.st_dev || fromSt.st_ino != toSt.st_ino) {
      return fail(EEXIST);
    }
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno);
  return {};
}

Error removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return pathError("remove", path, errno);
  return {};
}

Error removeAll(const std::string& path) {
  if (path.empty()) return {};
  return removeAt(AT_FDCWD, path.c_str(), path);
}

}  // namespace yav::fs
