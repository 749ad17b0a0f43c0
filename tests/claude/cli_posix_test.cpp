// Running claude on POSIX: stand-in claude scripts on a scratch PATH, the
// lookup rules, exit statuses, cancellation, and whether claude runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "claude/cli.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"
#include "support/claude_process.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

extern char** environ;

namespace yav::claude {
namespace {

using yavtest::readFile;
using yavtest::ScopedEnv;
using yavtest::TempDir;
using yavtest::writeFile;

void writeScript(const std::string& path, const std::string& body, unsigned mode = 0755) {
  writeFile(path, "#!/bin/sh\n" + body);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A scratch folder "bin dir" that alone makes up PATH, holding a claude
// script that writes each argument on its own line to the file args (and
// its pid to pid) before doing what the test asks.
class ClaudeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    yavtest::makeDirs(bin_);
    path_.emplace("PATH", bin_);
  }

  void install(const std::string& then) {
    writeScript(bin_ + "/claude", "echo $$ > '" + tmp_.at("pid") +
                                      "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                      args() + "'\n" + then);
  }

  std::string args() const { return tmp_.at("args"); }
  pid_t childPid() const { return static_cast<pid_t>(std::atol(readFile(tmp_.at("pid")).c_str())); }

  TempDir tmp_;
  std::string bin_ = tmp_.at("bin dir");
  std::optional<ScopedEnv> path_;
};

TEST_F(ClaudeRun, PassesExactlyTheArguments) {
  struct Case {
    const char* name;
    std::function<Error()> op;
    const char* recorded;
  };
  const Case cases[] = {
      {"login without address", [] { return authLogin(Context(), "", ""); }, "auth\nlogin\n"},
      {"login with address", [] { return authLogin(Context(), "a.b%c+d@ex-ample.co", ""); },
       "auth\nlogin\n--email\na.b%c+d@ex-ample.co\n"},
      {"logout", [] { return authLogout(Context()); }, "auth\nlogout\n"},
  };
  install("exit 0\n");
  for (const Case& c : cases) {
    ::unlink(args().c_str());
    EXPECT_FALSE(c.op()) << c.name;
    EXPECT_EQ(readFile(args()), c.recorded) << c.name;
  }
  EXPECT_TRUE(isCLIInstalled());
}

TEST_F(ClaudeRun, AFailedRunNamesItsArgumentsAndCause) {
  struct Case {
    const char* script;
    const char* text;
  };
  const Case cases[] = {
      {"exit 1\n", "'claude auth logout' failed: exit status 1"},
      {"exit 255\n", "'claude auth logout' failed: exit status 255"},
      {"kill -KILL $$\n", "'claude auth logout' failed: signal: killed"},
  };
  for (const Case& c : cases) {
    install(c.script);
    Error err = authLogout(Context());
    const CommandError* ce = asKind<CommandError>(err);
    ASSERT_NE(ce, nullptr) << c.script;
    EXPECT_EQ(ce->args, (std::vector<std::string>{"auth", "logout"}));
    EXPECT_EQ(err.message(), c.text);
  }
  install("exit 3\n");
  Error three = authLogin(Context(), "a@b.co", "");
  const auto* exit = asKind<yav::process::ExitError>(three);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->code, 3u);
}

TEST_F(ClaudeRun, AProgramThatCannotStartGivesTheStartError) {
  // Executable but in no format the system can run.
  writeFile(bin_ + "/claude", "just text\n");
  ASSERT_EQ(::chmod((bin_ + "/claude").c_str(), 0755), 0);
  Error err = authLogout(Context());
  const CommandError* ce = asKind<CommandError>(err);
  ASSERT_NE(ce, nullptr);
  EXPECT_NE(asKind<PathError>(err), nullptr);
  EXPECT_EQ(err.message(),
            "'claude auth logout' failed: start " + bin_ + "/claude: exec format error");
}

TEST_F(ClaudeRun, AnInvalidAddressRunsNothing) {
  install("exit 0\n");
  for (const char* bad : {"a@b.c", " a@b.co", "a@b.co\n--help"}) {
    Error err = authLogin(Context(), bad, "");
    ASSERT_TRUE(err) << bad;
    EXPECT_EQ(err.message().rfind("invalid email ", 0), 0u) << err.message();
  }
  EXPECT_FALSE(yavtest::fileExists(args()));
}

TEST_F(ClaudeRun, ChildGetsDefaultSignalsWhateverOursAre) {
  // Without a reset, an ignored SIGINT or a blocked SIGTERM would carry over
  // exec and the child could neither be interrupted nor ended by us.
  install("exec /bin/cat /proc/self/status > '" + tmp_.at("status") + "'\n");
  struct sigaction ignore = {}, oldInt = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  sigset_t term, oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, &oldMask);
  Error err = authLogout(Context());
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ASSERT_FALSE(err) << err.message();

  std::string status = readFile(tmp_.at("status"));
  auto field = [&](const std::string& name) {
    std::size_t at = status.find("\n" + name + ":\t");
    EXPECT_NE(at, std::string::npos) << name;
    return std::strtoull(status.c_str() + at + name.size() + 3, nullptr, 16);
  };
  EXPECT_EQ(field("SigIgn") & (1ull << (SIGINT - 1)), 0u);
  EXPECT_EQ(field("SigBlk") & (1ull << (SIGTERM - 1)), 0u);
}

TEST_F(ClaudeRun, ACancelledContextEndsTheRun) {
  // Already cancelled: nothing is started at all.
  install("exit 0\n");
  Context cancelled;
  cancelled.cancel();
  Error err = authLogin(cancelled, "", "");
  ASSERT_NE(asKind<CommandError>(err), nullptr);
  EXPECT_TRUE(isError(err, yav::process::ErrInterrupted));
  EXPECT_EQ(err.message(), "'claude auth login' failed: interrupted");
  EXPECT_FALSE(yavtest::fileExists(args()));

  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"ends on SIGTERM", "exec /bin/sleep 30\n"},
      {"ignores SIGTERM", "trap '' TERM\nwhile :; do /bin/sleep 0.1; done\n"},
  };
  for (const Case& c : cases) {
    install(c.script);
    Context ctx;
    std::thread canceller([&] {
      // Cancel only once the child is surely running.
      for (int i = 0; i < 500 && !yavtest::fileExists(args()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ctx.cancel();
    });
    auto started = std::chrono::steady_clock::now();
    err = authLogout(ctx);
    auto took = std::chrono::steady_clock::now() - started;
    canceller.join();
    EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
    EXPECT_NE(asKind<CommandError>(err), nullptr) << c.name;
    EXPECT_TRUE(isError(err, yav::process::ErrInterrupted)) << c.name << ": " << err.message();
    // Reaped, not merely signalled.
    EXPECT_EQ(::kill(childPid(), 0), -1) << c.name;
    ::unlink(args().c_str());
  }
}

TEST(ClaudeLookup, SearchesOnlyAbsoluteFoldersOfPathInOrder) {
  TempDir tmp;
  for (const char* d : {"first", "second", "third", "cwd"}) yavtest::makeDirs(tmp.at(d));
  writeScript(tmp.at("first/claude"), "exit 0\n", 0644);  // not executable
  yavtest::makeDirs(tmp.at("second/claude"));             // a folder
  writeScript(tmp.at("third/claude"), "exit 0\n");
  writeScript(tmp.at("cwd/claude"), "exit 0\n");

  char oldCwd[4096];
  ASSERT_NE(::getcwd(oldCwd, sizeof oldCwd), nullptr);
  ASSERT_EQ(::chdir(tmp.at("cwd").c_str()), 0);
  struct Case {
    std::string path;
    std::string found;  // "" when nothing may be found
  };
  const Case cases[] = {
      {tmp.at("first") + ":" + tmp.at("second") + ":" + tmp.at("third"), tmp.at("third/claude")},
      {tmp.at("third") + "/:" + tmp.at("cwd"), tmp.at("third") + "/claude"},
      {"::.:" + tmp.at("third"), tmp.at("third/claude")},
      // The current folder holds a claude, but an empty or relative entry
      // never takes it from there.
      {"", ""},
      {"::.", ""},
      {".:./:claude:" + tmp.at("first"), ""},
  };
  for (const Case& c : cases) {
    ScopedEnv path("PATH", yavtest::unsetIfEmpty(c.path));
    auto [found, err] = yav::process::findProgram("claude");
    EXPECT_EQ(found, c.found) << c.path;
    EXPECT_EQ(!err, !c.found.empty()) << c.path;
    EXPECT_EQ(isCLIInstalled(), !c.found.empty()) << c.path;
    if (c.found.empty()) {
      EXPECT_TRUE(isNotExist(err)) << c.path;
      EXPECT_EQ(authLogin(Context(), "", ""), ErrCLINotFound) << c.path;
      EXPECT_EQ(authLogout(Context()), ErrCLINotFound) << c.path;
    }
  }
  ASSERT_EQ(::chdir(oldCwd), 0);
}

TEST(ClaudeIsRunning, SeesARunningClaudeOnTheSameFilesUnlessCancelled) {
  TempDir tmp;
  yavtest::makeDirs(tmp.at("home/.claude"));
  yavtest::ClaudeProcess claude(tmp.at("bin"), tmp.at("home"));
  ASSERT_NE(claude.pid(), 0);
  EXPECT_TRUE(isRunning(Context(), tmp.at("home/.claude")));
  EXPECT_FALSE(isRunning(Context(), tmp.at("elsewhere/.claude")));
  Context cancelled;
  cancelled.cancel();
  EXPECT_FALSE(isRunning(cancelled, tmp.at("home/.claude")));
}

}  // namespace
}  // namespace yav::claude
