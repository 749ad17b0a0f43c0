// The note after a switch that running Claude Codes move to the new account
// concerns only those that use the files just switched: another home's, a
// CLAUDE_CONFIG_DIR's or a session folder's Claude Code is left as it was,
// and a test must not see the note because of a Claude Code the person
// runs on the same machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "support/claude_home.hpp"
#include "support/claude_process.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;

class RunningNote : public yavtest::ClaudeHome {};

TEST_F(RunningNote, OnlyAClaudeCodeOnTheSwitchedFilesIsTold) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  setLive(home1);
  const std::string switched = "Switched to \"work\" (work@example.com)\n";
  const std::string note =
      "Note: Claude Code is running with these files; its sessions use the new account from "
      "their next message.\n";

  yavtest::TempDir elsewhere;
  {
    yavtest::ClaudeProcess other(elsewhere.at("bin"), elsewhere.path());
    ASSERT_NE(other.pid(), 0);
    RunResult r = yav({"work"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, switched);
  }
  ASSERT_EQ(yav({"home"}).status, 0);
  {
    // The home reached through a link is the same home.
    ASSERT_EQ(::symlink(home.path().c_str(), elsewhere.at("link").c_str()), 0);
    yavtest::ClaudeProcess ours(elsewhere.at("bin2"), elsewhere.at("link"));
    ASSERT_NE(ours.pid(), 0);
    RunResult r = yav({"work"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, switched + note);
  }
}

}  // namespace
