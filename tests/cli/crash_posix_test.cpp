// Kills yav at random moments of a switch and checks what a crash or a power
// loss can leave behind: each file wholly old or wholly new, no leftover
// temporary file that breaks a later run, no account's tokens lost, and the
// next switch succeeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "support/support.hpp"

namespace {

std::string credentials(const std::string& who) {
  return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who +
         "\",\"refreshToken\":\"test-refresh-" + who + "\",\"subscriptionType\":\"pro\"}}";
}

std::string account(const std::string& who) {
  return "{\"accountUuid\":\"uuid-" + who + "\",\"emailAddress\":\"" + who +
         "@example.com\",\"planDisplayName\":\"Pro\"}";
}

// A config large enough that writing it takes a while.
std::string bigConfig(const std::string& who) {
  std::string s = "{\"oauthAccount\": " + account(who) + ", \"projects\": {";
  for (int i = 0; i < 40000; ++i) {
    if (i) s += ", ";
    s += "\"/src/p" + std::to_string(i) + "\": {\"history\": [\"text " + std::to_string(i) +
         "\"], \"cost\": 1.5e-1}";
  }
  return s + "}}";
}

class Crash : public ::testing::Test {
 protected:
  yavtest::TempDir home;
  std::string creds() const { return home.at(".claude/.credentials.json"); }
  std::string config() const { return home.at(".claude.json"); }

  void SetUp() override {
    yavtest::makeDirs(home.at(".claude"));
    for (std::string who : {"home", "work"}) {
      std::string dir = home.at(".yavhome/profiles/" + who);
      yavtest::makeDirs(dir);
      yavtest::writeFile(dir + "/credentials.json", credentials(who));
      yavtest::writeFile(dir + "/account.json", account(who));
    }
    yavtest::writeFile(creds(), credentials("home"));
    yavtest::writeFile(config(), bigConfig("home"));
  }

  // Starts `yav <target>` and kills it after the given delay.
  void killSwitch(const std::string& target, std::chrono::microseconds delay) {
    std::string bin = yavtest::yavPath();
    std::string homeVar = "HOME=" + home.path();
    pid_t pid = fork();
    if (pid == 0) {
      int devnull = ::open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      char* argv[] = {const_cast<char*>(bin.c_str()), const_cast<char*>(target.c_str()), nullptr};
      char* envp[] = {const_cast<char*>(homeVar.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                      const_cast<char*>("YAV_LANG=en"), nullptr};
      execve(argv[0], argv, envp);
      _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  yavtest::RunResult yav(const std::vector<std::string>& args) {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = {{"HOME", home.path()}, {"YAV_LANG", "en"}};
    return yavtest::runYav(opts);
  }
};

TEST_F(Crash, KilledSwitchesLeaveWholeFilesAndLoseNoTokens) {
  // What a switch ever writes into each file: the whole old text or the whole
  // new one.
  yavtest::RunResult warm = yav({"work"});
  ASSERT_EQ(warm.status, 0) << warm.err;
  const std::string configWork = yavtest::readFile(config());
  ASSERT_EQ(yav({"home"}).status, 0);
  const std::string configHome = yavtest::readFile(config());
  const std::set<std::string> credsTexts = {credentials("home"), credentials("work")};
  const std::set<std::string> configTexts = {configHome, configWork};

  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> delayUs(0, 60000);
  const char* targets[] = {"work", "home"};
  int killed = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    killSwitch(targets[i % 2], std::chrono::microseconds(delayUs(rng)));
    ++killed;
    EXPECT_TRUE(credsTexts.count(yavtest::readFile(creds()))) << "credentials file torn";
    EXPECT_TRUE(configTexts.count(yavtest::readFile(config()))) << "config file torn";
    for (std::string who : {"home", "work"}) {
      std::string dir = home.at(".yavhome/profiles/" + who);
      EXPECT_EQ(yavtest::readFile(dir + "/credentials.json"), credentials(who))
          << who << "'s profile holds another account's tokens";
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(killed, 200);

  // Whatever was left, the next switches succeed and put everything right.
  yavtest::RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = yav({"home"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(creds()), credentials("home"));
  EXPECT_EQ(yavtest::readFile(config()), configHome);
  // The locks a killed switch held went with the next one, which cleared
  // up after it instead of waiting for them to age.
  for (std::string lock : {".claude/.oauth_refresh.lock", ".claude.lock",
                           ".claude/.storage-write.lock", ".claude.json.lock"}) {
    EXPECT_FALSE(yavtest::fileExists(home.at(lock))) << lock;
  }
  for (std::string who : {"home", "work"}) {
    EXPECT_EQ(yavtest::readFile(home.at(".yavhome/profiles/" + who + "/credentials.json")),
              credentials(who));
  }
}

TEST_F(Crash, LeftoverTemporaryFilesNeverBreakALaterRun) {
  // Files an interrupted write can leave, with content that is not JSON.
  yavtest::writeFile(creds() + ".yav.tmp", "{\"claudeAiOauth\":");
  yavtest::writeFile(config() + ".yav.tmp", "");
  yavtest::writeFile(home.at(".yavhome/profiles/home/credentials.json.yav.tmp"), "garbage");
  yavtest::RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(creds()), credentials("work"));
  r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("2 saved accounts:\n", 0), 0u) << r.out;
}

}  // namespace
