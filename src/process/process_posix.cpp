#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/env.hpp"
#include "base/posix.hpp"
#include "base/text.hpp"
#include "process/process.hpp"
#include "process/process_posix.hpp"

extern char** environ;

namespace yav::process {

namespace {

// How often a wait looks at the context, and how long a child may take to
// end after SIGTERM before it gets SIGKILL.
constexpr long kPollMillis = 20;
constexpr long kGraceMillis = 2000;

void sleepMillis(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

Error statusError(int status) {
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    return code == 0 ? Error() : makeError<ExitError>(static_cast<unsigned long>(code));
  }
  if (WIFSIGNALED(status)) {
    const char* name = ::strsignal(WTERMSIG(status));
    return newError("signal: " + text::lowerFirst(name ? name : std::to_string(WTERMSIG(status))));
  }
  return newError("ended with wait status " + std::to_string(status));
}

// Polls for the child's end for at most ms; true once it has been reaped.
bool reapWithin(pid_t pid, long ms) {
  for (long waited = 0;; waited += kPollMillis) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (waited >= ms) return false;
    sleepMillis(kPollMillis);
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

Error runAttached(const Context& ctx, const std::string& path,
                  const std::vector<std::string>& args) {
  std::vector<char*> argv = detail::argvOf(path, args);
  // The child must react to the terminal's Ctrl+C and to our SIGTERM
  // however our own signals are set.
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), nullptr, detail::ChildSignals().get(), argv.data(),
                         environ);
  if (rc != 0) return posix::pathError("start", path, rc);

  for (;;) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return statusError(status);
    if (r < 0 && errno != EINTR) {
      return posix::pathError("wait", path, errno);
    }
    if (ctx.cancelled()) {
      endChild(pid);
      return ErrInterrupted;
    }
    sleepMillis(kPollMillis);
  }
}

namespace {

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

extern "C" void ignoreSignal(int) {}

}  // namespace

Result<int> runHandedOver(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<EnvChange>& env,
                          const std::vector<std::intptr_t>& inherit) {
  std::vector<char*> argv = detail::argvOf(path, args);
  std::vector<std::string> envText = changedEnvironment(env);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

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

  // Copies without close-on-exec, for this child alone: the copy shares
  // the original's open file description, and with it any flock on it.
  std::vector<int> given;
  for (std::intptr_t fd : inherit) {
    int copy = ::fcntl(static_cast<int>(fd), F_DUPFD, 3);
    if (copy >= 0) given.push_back(copy);
  }
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), nullptr, detail::ChildSignals().get(), argv.data(),
                         envp.data());
  for (int fd : given) ::close(fd);
  Result<int> result{1, {}};
  if (rc != 0) {
    result.err = posix::pathError("start", path, rc);
  } else {
    for (;;) {
      int status;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        result.value = detail::exitStatus(status);
        break;
      }
      if (r < 0 && errno != EINTR) {
        result.err = posix::pathError("wait", path, errno);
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

namespace detail {

ChildSignals::ChildSignals() {
  posix_spawnattr_init(&attr_);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr_, &none);
  posix_spawnattr_setsigdefault(&attr_, &defaults);
  posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

}  // namespace yav::process
