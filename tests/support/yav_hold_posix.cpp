// yav_hold <path> <milliseconds> [<report file> [read]]
//
// The POSIX side of the Windows program of that name. There a hold keeps
// everyone else out; here nothing can, so it takes an exclusive flock, which
// binds only programs that ask for one. Prints "held" once it holds the
// file, and writes the same into the report file, whose appearance tells a
// test that the hold has begun while this program still runs. A file it
// cannot hold is reported as "failed <errno>" and ends it with status 1.
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void report(const char* reportFile, const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  if (reportFile == nullptr) return;
  // Whole or not at all: written beside, then renamed into place.
  const std::string tmp = std::string(reportFile) + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t done = ::write(fd, text.data(), text.size());
  ::close(fd);
  if (done == static_cast<ssize_t>(text.size())) ::rename(tmp.c_str(), reportFile);
}

}  // namespace

int main(int argc, char** argv) {
  // "read" changes nothing here: a flock never kept readers out.
  if (argc < 3 || argc > 5) {
    std::fputs("usage: yav_hold <path> <milliseconds> [<report file>]\n", stderr);
    return 2;
  }
  const char* reportFile = argc >= 4 ? argv[3] : nullptr;
  int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    report(reportFile, "failed " + std::to_string(errno));
    return 1;
  }
  report(reportFile, "held");
  const long ms = std::strtol(argv[2], nullptr, 10);
  struct timespec rest = {ms / 1000, (ms % 1000) * 1'000'000};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
  ::close(fd);
  return 0;
}
