// The runner that every end-to-end test stands on: what goes in (arguments,
// environment, standard input) must reach the child exactly, and what comes
// out must come back whole.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/support.hpp"

namespace {

using yavtest::RunOptions;
using yavtest::RunResult;

TEST(Runner, RunsTheBuiltYav) {
  yavtest::TempDir home;
  RunOptions opts;
  opts.args = {"--version"};
#ifdef _WIN32
  opts.env = {{"USERPROFILE", home.path()}};
#else
  opts.env = {{"HOME", home.path()}};
#endif
  RunResult r = yavtest::runYav(opts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "yav v1.7.0\n");
  EXPECT_EQ(r.err, "");
}

TEST(Runner, TempDirIsFreshAndGoesAwayWithItsContents) {
  std::string kept;
  {
    yavtest::TempDir a, b;
    EXPECT_NE(a.path(), b.path());
    yavtest::writeFile(a.at("x/y/z.txt"), "z");
    EXPECT_EQ(yavtest::readFile(a.at("x/y/z.txt")), "z");
    kept = a.path();
  }
  EXPECT_FALSE(yavtest::fileExists(kept));
}

#ifndef _WIN32
TEST(Runner, PassesArgumentsEnvironmentAndInputExactly) {
  RunOptions opts;
  opts.args = {"-c",
               "printf '[%s]' \"$@\"; printf '|%s|' \"$ONLY\"; env | sort | tr '\\n' ' ' >&2; "
               "cat; exit 7",
               "sh",
               "two words",
               "",
               "\xC3\xB3"};
  opts.env = {{"ONLY", "this"}};
  opts.input = "line 1\nline 2";
  RunResult r = yavtest::runProgram("/bin/sh", opts);
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, "[two words][][\xC3\xB3]|this|line 1\nline 2");
  // Nothing of the test process's own environment gets through; the shell
  // adds only what shells add by themselves.
  std::set<std::string> names;
  std::istringstream vars(r.err);
  for (std::string v; vars >> v;) names.insert(v.substr(0, v.find('=')));
  names.erase("PWD"), names.erase("SHLVL"), names.erase("_"), names.erase("OLDPWD");
  EXPECT_EQ(names, (std::set<std::string>{"ONLY", "PATH"})) << r.err;
  EXPECT_NE(r.err.find("PATH=/usr/bin:/bin "), std::string::npos) << r.err;
}

TEST(Runner, MovesMuchDataBothWaysWithoutStalling) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
  RunOptions opts;
  opts.args = {"-c", "cat; cat >&2 </dev/null; head -c 300000 /dev/zero >&2"};
  opts.input = big;
  RunResult r = yavtest::runProgram("/bin/sh", opts);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == big) << r.out.size() << " of " << big.size();
  EXPECT_EQ(r.err.size(), 300000u);
}

TEST(Runner, ReportsSignalsAndProgramsThatDoNotStart) {
  RunOptions opts;
  opts.args = {"-c", "kill -TERM $$"};
  EXPECT_EQ(yavtest::runProgram("/bin/sh", opts).status, 128 + 15);

  // A child that leaves its input unread must not take the runner down.
  opts.args = {"-c", "exit 3"};
  opts.input = std::string(1 << 20, 'x');
  EXPECT_EQ(yavtest::runProgram("/bin/sh", opts).status, 3);

  RunResult r = yavtest::runProgram("/no/such/program", {});
  EXPECT_NE(r.status, 0);
}
#else
TEST(Runner, PassesArgumentsEnvironmentAndInputExactly) {
  RunOptions opts;
  opts.args = {"/c", "echo [%ONLY%]&& more"};
  opts.env = {{"ONLY", "this"}};
  opts.input = "line 1\r\nline 2\r\n";
  RunResult r = yavtest::runProgram("cmd.exe", opts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 8), "[this]\r\n");
  EXPECT_NE(r.out.find("line 2"), std::string::npos) << r.out;

  opts = {};
  opts.args = {"/c", "exit 7"};
  EXPECT_EQ(yavtest::runProgram("cmd.exe", opts).status, 7);

  EXPECT_NE(yavtest::runProgram("Z:\\no\\such\\program.exe", {}).status, 0);
}
#endif

}  // namespace
