#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/support.hpp"

namespace yavtest {

namespace {

constexpr int kTimeoutMs = 120'000;

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

long long monotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string TempDir::makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/yavtest-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();  // nothing can be tested without it
  return tmpl;
}

unsigned fileMode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

std::string yavPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "yav";
  return folderOf(std::string(buf, static_cast<std::size_t>(n))) + "/yav";
}

RunResult runProgram(const std::string& program, const RunOptions& opts) {
  RunResult res;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    res.err = "pipe: " + std::string(std::strerror(errno));
    return res;
  }

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), opts.args.begin(), opts.args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (const auto& [k, v] : opts.env) envStore.push_back(k + "=" + v);
  if (opts.env.find("PATH") == opts.env.end()) envStore.push_back("PATH=/usr/bin:/bin");
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, opts.cwd.c_str());
  // The child starts with the signal state of a program run from a shell,
  // whatever the test process has blocked or ignored.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, deflt;
  sigemptyset(&none);
  sigemptyset(&deflt);
  sigaddset(&deflt, SIGPIPE);
  sigaddset(&deflt, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &deflt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = program.find('/') == std::string::npos
               ? ::posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data())
               : ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  if (rc != 0) {
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    res.err = "spawn " + program + ": " + std::strerror(rc);
    return res;
  }

  if (opts.pid) opts.pid->store(pid);

  // A child that stops reading makes the write fail with EPIPE; the signal
  // that comes with it is held back here and taken away below, so that it
  // never reaches the test process.
  sigset_t pipeSet, oldMask;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
  bool sawEpipe = false;

  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  if (opts.input.empty()) closeFd(in[1]);
  const long long deadline = monotonicMs() + kTimeoutMs;
  bool timedOut = false;
  while (out[0] >= 0 || err[0] >= 0) {
    struct pollfd fds[3];
    int nfds = 0;
    int* owners[3];
    auto add = [&](int& fd, short events) {
      if (fd < 0) return;
      fds[nfds] = {fd, events, 0};
      owners[nfds++] = &fd;
    };
    add(in[1], POLLOUT);
    add(out[0], POLLIN);
    add(err[0], POLLIN);
    long long left = deadline - monotonicMs();
    if (left <= 0) {
      timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    int n = ::poll(fds, static_cast<nfds_t>(nfds), static_cast<int>(left));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < nfds && n > 0; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = *owners[i];
      if (&fd == &in[1]) {
        ssize_t w = ::write(fd, opts.input.data() + written, opts.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno == EPIPE) sawEpipe = true;
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == opts.input.size()) {
          closeFd(fd);
        }
        continue;
      }
      char buf[65536];
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        (&fd == &out[0] ? res.out : res.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeFd(fd);
      }
    }
  }
  closeFd(in[1]);
  closeFd(out[0]);
  closeFd(err[0]);
  if (sawEpipe) {
    struct timespec zero = {};
    while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    res.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    res.status = 128 + WTERMSIG(status);
  }
  if (timedOut) res.err += "\n[killed: still running after two minutes]";
  return res;
}

bool underWine() {
  return false;
}

void killNow(long pid) {
  ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace yavtest
