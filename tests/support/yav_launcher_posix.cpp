// yav_launcher <program> [<argument>...]
//
// A launcher that hands nothing inherited on, as some wrappers around
// Claude Code do: it starts program detached (forked twice, in a session
// of its own) with every descriptor above the standard three closed and
// those three on the null device, the environment kept, and exits at once
// without waiting for it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: yav_launcher <program> [<argument>...]\n", stderr);
    return 2;
  }
  pid_t child = ::fork();
  if (child < 0) return 1;
  if (child > 0) return 0;
  ::setsid();
  if (::fork() != 0) _exit(0);
  int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
  rlimit limit{};
  int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                 ? static_cast<int>(limit.rlim_cur)
                 : 65536;
  for (int fd = 3; fd < last; ++fd) ::close(fd);
  ::execv(argv[1], argv + 1);
  _exit(127);
}
