// A session whose claude.exe was started through a launcher that hands the
// session's handles on to nothing and exits: a program that starts it
// detached. The session lasts while that Claude Code runs in its folder,
// known by the CLAUDE_CONFIG_DIR it was given. (A batch file's `start`
// under Wine 8 hands the program an environment without
// CLAUDE_CONFIG_DIR, so there it never runs in the session at all.)
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "base/win.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/hold.hpp"

namespace {

using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;

class LaunchedClaudeExe : public yavtest::ClaudeHome {
 protected:
  Login mine = makeLogin("home");
  Login work = makeLogin("work");
  Login work2 = makeLogin("work", 2);
  std::string launcher = home.at("launcher");
  // A claude.exe that holds a file for a while and ends: the hold program.
  std::string program = home.at("real\\claude.exe");

  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    saveProfile(mine);
    saveProfile(work);
    yavtest::makeDirs(launcher);
    yavtest::makeDirs(home.at("real"));
    yavtest::writeFile(home.at("held"), "");
    ASSERT_TRUE(CopyFileW(yav::win::widen(yavtest::holdProgram()).c_str(),
                          yav::win::widen(program).c_str(), FALSE));
  }

  std::string sessionCredentials() const {
    return home.at(".yavhome\\sessions\\work\\claude\\.credentials.json");
  }

  RunResult launched(const std::vector<std::string>& args) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    opts.env["PATH"] = yavtest::pathWith(launcher);
    return yavtest::runYav(opts);
  }

  bool inSession() {
    return yav({"ls", "--json"}).out.find("\"inSession\": true") != std::string::npos;
  }
};

TEST_F(LaunchedClaudeExe, TheSessionLastsWhileItsClaudeRuns) {
  const std::string report = home.at("report");
  yavtest::writeFile(launcher + "\\claude.cmd",
                     "@echo off\r\n\"" + yavtest::builtProgram("yav_launcher") + "\" \"" + program +
                         "\" \"" + home.at("held") + "\" 8000 \"" + report + "\"\r\n");
  RunResult run = launched({"run", "work"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (int i = 0; i < 1000 && !fileExists(report); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fileExists(report));
  // Claude Code refreshes the session's tokens meanwhile.
  yavtest::writeFile(sessionCredentials(), work2.credentials);
  RunResult ls = yav({"ls"});
  EXPECT_NE(ls.out.find("\u2502 + \u2502 work"), std::string::npos) << ls.out;
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "yav: \"work\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
            "first\n");
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);

  for (int i = 0; i < 300 && inSession(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  RunResult next = yav({"current"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out.rfind("The session of \"work\" ended without yav; its login is saved back "
                           "into the profile\n",
                           0),
            0u)
      << next.out;
  EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work2.credentials);
  EXPECT_FALSE(fileExists(sessionCredentials()));
}

}  // namespace
