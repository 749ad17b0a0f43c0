#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "base/backoff.hpp"
#include "base/env.hpp"
#include "base/posix.hpp"
#include "base/text.hpp"
#include "process/process.hpp"
#include "process/process_posix.hpp"

extern char** environ;

namespace yav::process {

namespace detail {

ChildSignals::ChildSignals(bool ownSession) {
  posix_spawnattr_init(&attr_);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr_, &none);
  posix_spawnattr_setsigdefault(&attr_, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr_, flags);
}

ChildSignals::~ChildSignals() {
  posix_spawnattr_destroy(&attr_);
}

std::vector<char*> argvOf(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  // Stopped and continued children are only reported when asked for.
  return 1;
}

}  // namespace detail

namespace {

// How often a wait looks at the context, and how long a child may take to
// end after SIGTERM before it gets SIGKILL.
constexpr long kPollMillis = 20;
constexpr long kGraceMillis = 2000;

// The wait between looks, always the same: a child's end has no schedule.
Backoff polls() {
  return Backoff(std::chrono::milliseconds(kPollMillis), std::chrono::milliseconds(kPollMillis));
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// The one reading of a wait status.
void decode(int waitStatus, Outcome& outcome) {
  outcome.status = detail::exitStatus(waitStatus);
  if (WIFEXITED(waitStatus)) {
    int code = WEXITSTATUS(waitStatus);
    outcome.failure = code == 0 ? Error() : makeError<ExitError>(static_cast<unsigned long>(code));
  } else if (WIFSIGNALED(waitStatus)) {
    const char* name = ::strsignal(WTERMSIG(waitStatus));
    outcome.failure =
        newError("signal: " + text::lowerFirst(name ? name : std::to_string(WTERMSIG(waitStatus))));
  } else {
    outcome.failure = newError("ended with wait status " + std::to_string(waitStatus));
  }
}

// Polls for the child's end for at most ms; true once it has been reaped.
bool reapWithin(pid_t pid, long ms) {
  Backoff pause = polls();
  for (long waited = 0;; waited += kPollMillis) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (waited >= ms) return false;
    pause.pause();
  }
}

// The terminal has usually sent the child SIGINT already; SIGTERM covers a
// cancel that came from elsewhere, and SIGKILL a child that ignores both.
void endChild(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (reapWithin(pid, kGraceMillis)) return;
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Our environment with the changes made: a changed name's old entries go,
// and its new value comes last.
std::vector<std::string> changedEnvironment(const std::vector<EnvChange>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const EnvChange& c : changes) changed = changed || c.name == name;
    if (!changed) out.emplace_back(entry);
  }
  for (const EnvChange& c : changes) {
    if (!c.remove) out.push_back(c.name + "=" + c.value);
  }
  return out;
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close(0);
    close(1);
  }
  void close(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
  Error open(const std::string& program) {
    if (::pipe(fd) != 0) return posix::pathError("pipe", program, errno);
    for (int f : fd) (void)::fcntl(f, F_SETFD, FD_CLOEXEC);
    return {};
  }
};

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

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

// The pipes between yav and a child: input's write end and the read ends of
// output and error are ours.
struct Pipes {
  Pipe in, out, err;
};

// Starts the launch's program with its streams and files set up; the child's ends
// of the pipes are closed again in yav.
Result<pid_t> start(const Launch& launch, Pipes& pipes) {
  const bool detached = launch.role == Role::Detached;
  const Input in = detached ? Input::Null : launch.in;
  const Output out = detached ? Output::Null : launch.out;
  const Output err = detached ? Output::Null : launch.err;
  if (in == Input::Text) {
    if (Error e = pipes.in.open(launch.program)) return {-1, e};
  }
  if (out == Output::Collect) {
    if (Error e = pipes.out.open(launch.program)) return {-1, e};
  }
  if (err == Output::Collect) {
    if (Error e = pipes.err.open(launch.program)) return {-1, e};
  }

  FileActions fa;
  auto& actions = fa.actions;
  auto toNull = [&](int fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  };
  if (in == Input::Null) toNull(0);
  if (in == Input::Text) posix_spawn_file_actions_adddup2(&actions, pipes.in.fd[0], 0);
  if (out == Output::Null) toNull(1);
  if (out == Output::Collect) posix_spawn_file_actions_adddup2(&actions, pipes.out.fd[1], 1);
  if (err == Output::Null) toNull(2);
  if (err == Output::Collect) posix_spawn_file_actions_adddup2(&actions, pipes.err.fd[1], 2);

  // The given files take the numbers from 3 up in the child, as copies that
  // share the original's open file description (and with it any flock on
  // it). The copies are first moved above that range, so that putting one
  // in place never overwrites another still to come.
  const int firstClosed = 3 + static_cast<int>(launch.inherit.size());
  std::vector<int> copies;
  struct CloseCopies {
    std::vector<int>& fds;
    ~CloseCopies() {
      for (int fd : fds) ::close(fd);
    }
  } closeCopies{copies};
  for (std::intptr_t fd : launch.inherit) {
    int copy = ::fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, firstClosed);
    if (copy < 0) return {-1, posix::pathError("start", launch.program, errno)};
    copies.push_back(copy);
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, copies[i], 3 + static_cast<int>(i));
  }

  detail::ChildSignals attrs(detached);
  const bool keepStd[3] = {in == Input::Inherit, out == Output::Inherit, err == Output::Inherit};
  if (int rc = detail::limitInheritance(actions, *attrs.get(), firstClosed, keepStd)) {
    return {-1, posix::pathError("start", launch.program, rc)};
  }

  std::vector<char*> argv = detail::argvOf(launch.program, launch.args);
  std::vector<std::string> envText;
  std::vector<char*> envp;
  char** childEnv = environ;
  if (!launch.env.empty()) {
    envText = changedEnvironment(launch.env);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    childEnv = envp.data();
  }
  pid_t pid = 0;
  int rc =
      ::posix_spawn(&pid, launch.program.c_str(), &actions, attrs.get(), argv.data(), childEnv);
  pipes.in.close(0);
  pipes.out.close(1);
  pipes.err.close(1);
  if (rc != 0) return {-1, posix::pathError("start", launch.program, rc)};
  return {pid, {}};
}

// What ends a helper's run early: a cancelled context, or its time limit
// passed; none while it may go on.
class Stop {
 public:
  explicit Stop(const Launch& launch)
      : ctx_(launch.ctx),
        limited_(launch.limit.count() > 0),
        deadline_(std::chrono::steady_clock::now() + launch.limit) {}
  // Whether the waits must look up now and then rather than block.
  bool watches() const { return ctx_ != nullptr || limited_; }
  Error reason() const {
    if (ctx_ != nullptr && ctx_->cancelled()) return ErrInterrupted;
    if (limited_ && std::chrono::steady_clock::now() >= deadline_) return ErrTimedOut;
    return {};
  }

 private:
  const Context* ctx_;
  bool limited_;
  std::chrono::steady_clock::time_point deadline_;
};

// Feeds the child its input and collects what it writes, until all three
// pipes are done; what stopped it first, if anything did.
Error exchange(const Launch& launch, const Stop& stop, Pipes& pipes, Outcome& outcome) {
  if (pipes.in.fd[1] < 0 && pipes.out.fd[0] < 0 && pipes.err.fd[0] < 0) return {};
  IgnorePipeSignal quiet;
  std::size_t written = 0;
  if (launch.input.empty()) pipes.in.close(1);
  const int timeout = stop.watches() ? static_cast<int>(kPollMillis) : -1;
  while (pipes.out.fd[0] >= 0 || pipes.err.fd[0] >= 0 || pipes.in.fd[1] >= 0) {
    if (Error why = stop.reason()) return why;
    pollfd fds[3];
    nfds_t n = 0;
    for (int f : {pipes.out.fd[0], pipes.err.fd[0]}) {
      if (f >= 0) fds[n++] = {f, POLLIN, 0};
    }
    if (pipes.in.fd[1] >= 0) fds[n++] = {pipes.in.fd[1], POLLOUT, 0};
    if (::poll(fds, n, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == pipes.in.fd[1]) {
        ssize_t w =
            ::write(pipes.in.fd[1], launch.input.data() + written, launch.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 || written == launch.input.size()) pipes.in.close(1);
        continue;
      }
      char buf[4096];
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      const bool isOut = fds[i].fd == pipes.out.fd[0];
      if (r <= 0) {
        (isOut ? pipes.out : pipes.err).close(0);
        continue;
      }
      (isOut ? outcome.out : outcome.err).append(buf, static_cast<std::size_t>(r));
    }
  }
  return {};
}

Result<Outcome> waitHelper(const Launch& launch, pid_t pid, Pipes& pipes) {
  const Stop stop(launch);
  Outcome outcome;
  if (Error why = exchange(launch, stop, pipes, outcome)) {
    endChild(pid);
    return {{}, why};
  }
  Backoff pause = polls();
  for (;;) {
    int status;
    pid_t r = ::waitpid(pid, &status, stop.watches() ? WNOHANG : 0);
    if (r == pid) {
      decode(status, outcome);
      return {std::move(outcome), {}};
    }
    if (r < 0 && errno != EINTR) return {{}, posix::pathError("wait", launch.program, errno)};
    if (!stop.watches()) continue;
    if (Error why = stop.reason()) {
      endChild(pid);
      return {{}, why};
    }
    pause.pause();
  }
}

extern "C" void ignoreSignal(int) {}

Result<Outcome> runHandedOver(const Launch& launch) {
  // The terminal sends its signals to the child as well; those meant for
  // yav alone are taken in here and passed on, so that yav outlives the
  // child and can finish after it.
  // SIGCHLD is waited for as well, so that yav goes on the moment the child
  // ends. A blocked SIGCHLD whose action is the default may be dropped
  // rather than kept pending (macOS does); one with a handler, even one that
  // does nothing, is kept. The child's exec puts the default back for it.
  sigset_t passed, saved;
  sigemptyset(&passed);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&passed, sig);
  ::pthread_sigmask(SIG_BLOCK, &passed, &saved);
  struct sigaction onChild = {}, savedChild;
  onChild.sa_handler = ignoreSignal;
  sigemptyset(&onChild.sa_mask);
  onChild.sa_flags = SA_RESTART;
  ::sigaction(SIGCHLD, &onChild, &savedChild);

  Pipes pipes;
  auto [pid, startErr] = start(launch, pipes);
  Result<Outcome> result{{}, startErr};
  if (!startErr) {
    for (;;) {
      int status;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        decode(status, result.value);
        break;
      }
      if (r < 0 && errno != EINTR) {
        result.err = posix::pathError("wait", launch.program, errno);
        break;
      }
      int sig = detail::waitSignal(passed);
      if (sig == SIGTERM || sig == SIGHUP) ::kill(pid, sig);
    }
  }
  // What came in after the last look was meant for the child, which is gone.
  detail::dropPending(passed);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::sigaction(SIGCHLD, &savedChild, nullptr);
  return result;
}

}  // namespace

Result<std::string> findProgram(const std::string& name) {
  for (std::string candidate : env::searchPath()) {
    // An empty or relative entry means the current folder (or one below it),
    // which must never supply the program.
    if (candidate.empty() || candidate[0] != '/') continue;
    if (candidate.back() != '/') candidate.push_back('/');
    candidate += name;
    if (isExecutableFile(candidate)) return {candidate, {}};
  }
  return {{}, makeError<PathError>("find", name, "executable file not found in $PATH", true)};
}

Result<Outcome> run(const Launch& launch) {
  if (launch.role == Role::HandedOver) return runHandedOver(launch);
  Pipes pipes;
  auto [pid, err] = start(launch, pipes);
  if (err) return {{}, err};
  // A detached child is not waited for; once yav ends, init reaps it.
  if (launch.role == Role::Detached) return {Outcome{}, {}};
  return waitHelper(launch, pid, pipes);
}

}  // namespace yav::process
