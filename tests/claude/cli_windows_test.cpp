// Running claude on Windows: stand-in claude.cmd and tasklist.cmd scripts on
// a scratch PATH, the PATH and PATHEXT lookup, exit codes, cancellation, and
// command lines as the C runtime reads them back.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "base/win.hpp"
#include "claude/cli.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::claude {
namespace {

// A helper run as claude's commands are run: how it failed, if it did.
Error runAttached(const Context& ctx, const std::string& path, std::vector<std::string> args) {
  auto [outcome, err] = yav::process::run({.program = path, .args = std::move(args), .ctx = &ctx});
  return err ? err : outcome.failure;
}

using yavtest::readFile;
using yavtest::ScopedEnv;
using yavtest::TempDir;
using yavtest::writeFile;

// cmd.exe wants CRLF line ends in a batch file.
void writeBatch(const std::string& path, const std::vector<std::string>& lines) {
  std::string text = "@echo off\r\n";
  for (const std::string& l : lines) text += l + "\r\n";
  writeFile(path, text);
}

// A scratch folder with a blank in its name that alone makes up PATH,
// holding a claude.cmd that writes its arguments as cmd.exe sees them to
// the file args before doing what the test asks.
class ClaudeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    yavtest::makeDirs(bin_);
    path_.emplace("PATH", bin_);
  }

  void install(std::vector<std::string> then, const std::string& record = "%*") {
    then.insert(then.begin(), ">\"" + args() + "\" echo " + record);
    writeBatch(bin_ + "\\claude.cmd", then);
  }

  std::string args() const { return tmp_.at("args"); }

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
      {"login without address", [] { return authLogin(Context(), "", ""); }, "auth login\r\n"},
      {"login with address", [] { return authLogin(Context(), "a.b+c_d@ex-ample.co", ""); },
       "auth login --email a.b+c_d@ex-ample.co\r\n"},
      {"logout", [] { return authLogout(Context()); }, "auth logout\r\n"},
  };
  install({"exit /b 0"});
  for (const Case& c : cases) {
    DeleteFileW(win::widen(args()).c_str());
    Error err = c.op();
    EXPECT_FALSE(err) << c.name << ": " << err.message();
    EXPECT_EQ(readFile(args()), c.recorded) << c.name;
  }
  EXPECT_TRUE(isCLIInstalled());
}

TEST_F(ClaudeRun, KeepsArgumentBoundariesThroughCmd) {
  install({"exit /b 0"}, "[%1] [%2] [%3] [%4]");
  Error err = runAttached(Context(), bin_ + "\\claude.cmd", {"a b", "", "c\\", "d"});
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(readFile(args()), "[\"a b\"] [\"\"] [c\\] [d]\r\n");
}

TEST_F(ClaudeRun, RefusesWhatCmdWouldInterpretBeforeStarting) {
  install({"exit /b 0"});
  Error err = authLogin(Context(), "a%b@x.co", "");
  ASSERT_NE(asKind<CommandError>(err), nullptr) << err.message();
  EXPECT_NE(err.message().find("cmd.exe would interpret the '%'"), std::string::npos)
      << err.message();
  EXPECT_EQ(err.message().rfind("'claude auth login --email a%b@x.co' failed: ", 0), 0u)
      << err.message();
  EXPECT_FALSE(yavtest::fileExists(args()));
}

TEST_F(ClaudeRun, AFailedRunNamesItsArgumentsAndCause) {
  install({"exit /b 1"});
  Error err = authLogout(Context());
  const CommandError* ce = asKind<CommandError>(err);
  ASSERT_NE(ce, nullptr) << err.message();
  EXPECT_EQ(ce->args, (std::vector<std::string>{"auth", "logout"}));
  EXPECT_EQ(err.message(), "'claude auth logout' failed: exit status 1");

  install({"exit /b 3"});
  Error three = authLogin(Context(), "a@b.co", "");
  const auto* exit = asKind<yav::process::ExitError>(three);
  ASSERT_NE(exit, nullptr) << three.message();
  EXPECT_EQ(exit->code, 3u);
}

TEST_F(ClaudeRun, AProgramThatCannotStartGivesTheStartError) {
  DeleteFileW(win::widen(bin_ + "\\claude.cmd").c_str());
  writeFile(bin_ + "\\claude.exe", "not a program");
  Error err = authLogout(Context());
  ASSERT_NE(asKind<CommandError>(err), nullptr) << err.message();
  const PathError* pe = asKind<PathError>(err);
  ASSERT_NE(pe, nullptr) << err.message();
  EXPECT_EQ(pe->op, "start");
  EXPECT_EQ(pe->path, bin_ + "\\claude.exe");
}

TEST_F(ClaudeRun, AnExeGetsItsArgumentsAndExitCode) {
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  std::string cmd = win::narrow(std::wstring_view(sys, n)) + "\\cmd.exe";
  Error err = runAttached(Context(), cmd, {"/d", "/c", "exit 7"});
  const auto* exit = asKind<yav::process::ExitError>(err);
  ASSERT_NE(exit, nullptr) << err.message();
  EXPECT_EQ(exit->code, 7u);
  EXPECT_FALSE(runAttached(Context(), cmd, {"/d", "/c", "exit 0"}));
}

TEST_F(ClaudeRun, ACancelledContextEndsTheRun) {
  install({"exit /b 0"});
  Context cancelled;
  cancelled.cancel();
  Error err = authLogin(cancelled, "", "");
  ASSERT_NE(asKind<CommandError>(err), nullptr);
  EXPECT_TRUE(isError(err, yav::process::ErrInterrupted));
  EXPECT_EQ(err.message(), "'claude auth login' failed: interrupted");
  EXPECT_FALSE(yavtest::fileExists(args()));

  install({"\"%SystemRoot%\\system32\\ping.exe\" -n 30 127.0.0.1 >nul"});
  Context ctx;
  std::thread canceller([&] {
    for (int i = 0; i < 1000 && !yavtest::fileExists(args()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ctx.cancel();
  });
  auto started = std::chrono::steady_clock::now();
  err = authLogout(ctx);
  auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_NE(asKind<CommandError>(err), nullptr);
  EXPECT_TRUE(isError(err, yav::process::ErrInterrupted)) << err.message();
}

TEST(ClaudeLookup, TriesEachExtensionOfPathextInEachAbsoluteFolder) {
  TempDir tmp;
  const std::string a = tmp.at("a dir"), b = tmp.at("b"), cwd = tmp.at("cwd");
  for (const std::string& d : {a, b, cwd}) yavtest::makeDirs(d);
  writeFile(a + "\\claude.bat", "");
  writeFile(a + "\\claude.cmd", "");
  writeFile(a + "\\claude", "");
  yavtest::makeDirs(a + "\\claude.com");  // a folder, never a program
  writeFile(b + "\\claude.exe", "");
  writeFile(cwd + "\\claude.cmd", "");

  wchar_t oldCwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldCwd);
  ASSERT_TRUE(SetCurrentDirectoryW(win::widen(cwd).c_str()));
  struct Case {
    std::string path;
    std::string pathext;  // "" leaves it unset
    std::string found;    // "" when nothing may be found
  };
  const Case cases[] = {
      {a + ";" + b, "", a + "\\claude.BAT"},  // .COM;.EXE;.BAT;.CMD
      {a + ";" + b, ".CMD;.BAT", a + "\\claude.CMD"},
      {a + ";" + b, ";cmd;", a + "\\claude.cmd"},
      {a + ";" + b, ".EXE", b + "\\claude.EXE"},
      {";;\"" + a + "\";" + b, ".cmd", a + "\\claude.cmd"},
      {b + "\\;" + a, ".exe;.cmd", b + "\\claude.exe"},
      // The current folder holds claude.cmd, but neither an empty nor a
      // relative entry takes it from there.
      {"", ".CMD", ""},
      {".;.\\;cwd;" + cwd.substr(2), ".CMD", ""},
      {a, ".EXE", ""},
  };
  for (const Case& c : cases) {
    ScopedEnv path("PATH", yavtest::unsetIfEmpty(c.path));
    ScopedEnv pathext("PATHEXT", yavtest::unsetIfEmpty(c.pathext));
    auto [found, err] = yav::process::findProgram("claude");
    EXPECT_EQ(found, c.found) << c.path << " / " << c.pathext;
    EXPECT_EQ(isCLIInstalled(), !c.found.empty()) << c.path;
    if (c.found.empty()) {
      EXPECT_TRUE(isNotExist(err)) << c.path;
      EXPECT_EQ(authLogin(Context(), "", ""), ErrCLINotFound) << c.path;
      EXPECT_EQ(authLogout(Context()), ErrCLINotFound) << c.path;
    }
  }
  SetCurrentDirectoryW(oldCwd);
}

TEST(ClaudeIsRunning, AsksTasklistFoundOnPath) {
  TempDir tmp;
  const std::string bin = tmp.at("bin dir"), args = tmp.at("args");
  yavtest::makeDirs(bin);
  ScopedEnv path("PATH", bin);
  struct Case {
    const char* name;
    std::vector<std::string> script;
    bool running;
  };
  const Case cases[] = {
      {"listed in upper case",
       {"echo \"CLAUDE.EXE\",\"1234\",\"Console\",\"1\",\"10,000 K\""},
       true},
      {"listed among others",
       {"echo.", "echo \"node.exe\",\"1\"", "echo \"claude.exe\",\"2\""},
       true},
      {"not listed",
       {"echo INFO: No tasks are running which match the specified criteria."},
       false},
      {"failing", {"echo \"claude.exe\",\"1234\"", "exit /b 1"}, false},
      {"silent", {"rem"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines{">\"" + args + "\" echo %*"};
    lines.insert(lines.end(), c.script.begin(), c.script.end());
    writeBatch(bin + "\\tasklist.cmd", lines);
    EXPECT_EQ(isRunning(Context(), "C:\\nowhere"), c.running) << c.name;
    EXPECT_EQ(readFile(args), "/FI \"IMAGENAME eq claude.exe\" /FO CSV /NH\r\n") << c.name;
  }

  writeBatch(bin + "\\tasklist.cmd", {"echo \"claude.exe\",\"1234\""});
  Context cancelled;
  cancelled.cancel();
  EXPECT_FALSE(isRunning(cancelled, "C:\\nowhere"));
  DeleteFileW(win::widen(bin + "\\tasklist.cmd").c_str());
  EXPECT_FALSE(isRunning(Context(), "C:\\nowhere"));
}

}  // namespace
}  // namespace yav::claude
