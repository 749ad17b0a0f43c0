#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/posix.hpp"
#include "keychain/keychain.hpp"
#include "process/process_posix.hpp"

extern char** environ;

namespace yav::keychain::detail {

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  void close(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
};

Error openPipe(Pipe& p) {
  if (::pipe(p.fd) != 0) return posix::pathError("pipe", "security", errno);
  for (int f : p.fd) (void)::fcntl(f, F_SETFD, FD_CLOEXEC);
  return {};
}

// A child that left early closes its input; the write must then fail with
// EPIPE rather than end yav.
struct IgnorePipeSignal {
  struct sigaction old {};
  IgnorePipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnorePipeSignal() { ::sigaction(SIGPIPE, &old, nullptr); }
};

}  // namespace

Result<Outcome> run(const std::string& program, const std::vector<std::string>& args,
                    std::string_view input) {
  Pipe in, out, err;
  for (Pipe* p : {&in, &out, &err}) {
    if (Error perr = openPipe(*p)) return {{}, perr};
  }
  std::vector<char*> argv = process::detail::argvOf(program, args);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, process::detail::ChildSignals().get(),
                         argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {{}, posix::pathError("start", program, rc)};
  in.close(0);
  out.close(1);
  err.close(1);

  IgnorePipeSignal quiet;
  Outcome outcome;
  std::size_t written = 0;
  if (input.empty()) in.close(1);
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    for (int f : {out.fd[0], err.fd[0]}) {
      if (f >= 0) fds[n++] = {f, POLLIN, 0};
    }
    if (in.fd[1] >= 0) fds[n++] = {in.fd[1], POLLOUT, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.fd[1]) {
        ssize_t w = ::write(in.fd[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 || written == input.size()) in.close(1);
        continue;
      }
      char buf[4096];
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      bool isOut = fds[i].fd == out.fd[0];
      if (r <= 0) {
        (isOut ? out : err).close(0);
        continue;
      }
      (isOut ? outcome.out : outcome.err).append(buf, static_cast<std::size_t>(r));
    }
  }
  in.close(1);
  int status = 0;
  if (posix::retryEintr([&] { return ::waitpid(pid, &status, 0); }) < 0) {
    return {{}, posix::pathError("wait", program, errno)};
  }
  outcome.status = process::detail::exitStatus(status);
  return {std::move(outcome), {}};
}

}  // namespace yav::keychain::detail
