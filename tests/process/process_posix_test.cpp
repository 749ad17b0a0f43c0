// Running programs on POSIX: what a child gets of ours, and children that
// are left to run on their own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "process/process.hpp"
#include "support/support.hpp"

namespace yav::process {
namespace {

using yavtest::readFile;
using yavtest::TempDir;

Result<Outcome> shell(const std::string& script, Launch launch = {}) {
  launch.program = "/bin/sh";
  launch.args = {"-c", script};
  launch.out = Output::Collect;
  return run(launch);
}

TEST(ProcessRun, AChildGetsOnlyTheFilesItIsGiven) {
  TempDir tmp;
  // Opened without close-on-exec, as a library might: a child must still
  // not get it.
  const int stray = ::open(tmp.at("stray").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(stray, 0);
  const int given = ::open(tmp.at("given").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(given, 0);
  const std::string probe = "for fd in 3 4 " + std::to_string(stray) +
                            "; do if { : >&$fd; } 2>/dev/null; then echo \"$fd open\"; fi; done";

  auto [alone, aerr] = shell(probe);
  ASSERT_FALSE(aerr) << aerr.message();
  EXPECT_EQ(alone.out, "");

  // The given file is the child's fd 3, the same open file as ours.
  auto [handed, herr] = shell("echo through >&3; " + probe, {.inherit = {given}});
  ASSERT_FALSE(herr) << herr.message();
  EXPECT_EQ(handed.out, "3 open\n");
  EXPECT_EQ(readFile(tmp.at("given")), "through\n");
  ::close(stray);
  ::close(given);
}

TEST(ProcessRun, StreamsAreInheritedNulledFedOrCollected) {
  auto [fed, ferr] =
      shell("cat; echo oops >&2; exit 3",
            {.in = Input::Text, .input = "line one\nline two", .err = Output::Collect});
  ASSERT_FALSE(ferr) << ferr.message();
  EXPECT_EQ(fed.out, "line one\nline two");
  EXPECT_EQ(fed.err, "oops\n");
  EXPECT_EQ(fed.status, 3);
  ASSERT_NE(asKind<ExitError>(fed.failure), nullptr);
  EXPECT_EQ(asKind<ExitError>(fed.failure)->code, 3u);

  auto [nulled, nerr] = shell("cat; echo end", {.in = Input::Null});
  ASSERT_FALSE(nerr) << nerr.message();
  EXPECT_EQ(nulled.out, "end\n");
  EXPECT_FALSE(nulled.failure);

  auto [killed, kerr] = shell("kill -9 $$");
  ASSERT_FALSE(kerr) << kerr.message();
  EXPECT_EQ(killed.status, 128 + 9);
  EXPECT_EQ(killed.failure.message(), "signal: killed");
}

// A helper past its time limit is ended, whether yav was reading its output
// or only waiting for it; one within the limit runs to its end.
TEST(ProcessRun, AHelperPastItsTimeLimitIsEnded) {
  for (Output out : {Output::Collect, Output::Null}) {
    SCOPED_TRACE(out == Output::Collect ? "collecting its output" : "waiting for its end");
    const auto began = std::chrono::steady_clock::now();
    auto [outcome, err] = run({.program = "/bin/sh",
                               .args = {"-c", "echo started; sleep 30"},
                               .out = out,
                               .limit = std::chrono::milliseconds(300)});
    EXPECT_TRUE(isError(err, ErrTimedOut)) << err.message();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  }
  auto [outcome, err] = shell("sleep 0.1; echo done", {.limit = std::chrono::seconds(5)});
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(outcome.out, "done\n");
}

TEST(ProcessRun, ADetachedChildIsNotWaitedForAndHasNoneOfOurStreams) {
  TempDir tmp;
  const std::string done = tmp.at("done");
  const auto began = std::chrono::steady_clock::now();
  auto [outcome, err] = shell(
      "sleep 0.5; in=$(readlink /proc/$$/fd/0); errs=$(readlink /proc/$$/fd/2); "
      "sid=$(cut -d' ' -f6 /proc/$$/stat); echo lost; echo \"$in $errs $sid\" > '" +
          done +
          ".t'; "
          "mv '" +
          done + ".t' '" + done + "'",
      {.role = Role::Detached});
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_FALSE(err) << err.message();
  EXPECT_LT(took, std::chrono::milliseconds(400));
  EXPECT_EQ(outcome.out, "");
  for (int i = 0; i < 400 && readFile(done).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const std::string seen = readFile(done);
  const std::string streams = "/dev/null /dev/null ";
  ASSERT_EQ(seen.substr(0, streams.size()), streams) << seen;
  // A session of its own, so that the terminal's signals pass it by.
  EXPECT_NE(seen.substr(streams.size()), std::to_string(::getsid(0)) + "\n");
}

}  // namespace
}  // namespace yav::process
