// Kills yav at random moments of a switch and checks what a crash or a power
// loss can leave behind: each file wholly old or wholly new, no leftover
// temporary file that breaks a later run, no account's tokens lost, and the
// next switch succeeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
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

  pid_t startYav(const std::string& target) {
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
    return pid;
  }

  // Starts `yav <target>` and sends it sig after the given delay.
  void killSwitch(const std::string& target, std::chrono::microseconds delay, int sig = SIGKILL) {
    pid_t pid = startYav(target);
    std::this_thread::sleep_for(delay);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  // Starts `yav <target>` and kills it the moment the credentials file has
  // been replaced: between the switch's two renames.
  void killBetweenRenames(const std::string& target) {
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, home.at(".claude").c_str(), IN_MOVED_TO), 0);
    pid_t pid = startYav(target);
    alignas(inotify_event) char buf[4096];
    pollfd pfd{watch, POLLIN, 0};
    bool seen = false;
    int status = 0;
    bool exited = false;
    while (!seen && !exited) {
      if (poll(&pfd, 1, 20) <= 0) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        continue;
      }
      ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buf + at);
        if (e->len > 0 && std::string(e->name) == ".credentials.json") seen = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(watch);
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

// The tokens' owner and generation, as the stand-in below writes them.
std::string generation(const std::string& who, int gen) {
  return credentials(who + "-g" + std::to_string(gen));
}
std::string ownerOf(const std::string& creds) {
  const std::string mark = "test-access-";
  std::size_t at = creds.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  std::size_t end = creds.find("-g", at);
  return end == std::string::npos ? "" : creds.substr(at, end - at);
}

// Closing the terminal (SIGHUP), a polite kill (SIGTERM) or a hard one, at
// any moment of a switch; between runs Claude Code refreshes whatever tokens
// are live, which makes a login split between two accounts impossible to
// recognise by its bytes. No profile may ever receive another account's
// tokens, every account's newest tokens stay somewhere yav names, and a
// signal yav can hold off leaves no temporary file behind.
TEST_F(Crash, SignalsAndRefreshesBetweenRunsNeverMixAccounts) {
  std::map<std::string, int> gen = {{"home", 0}, {"work", 0}};
  auto newest = [&](const std::string& who) { return generation(who, gen[who]); };
  for (std::string who : {"home", "work"}) {
    yavtest::writeFile(home.at(".yavhome/profiles/" + who + "/credentials.json"), newest(who));
  }
  yavtest::writeFile(creds(), newest("home"));

  // Every copy of credentials yav could have made.
  auto places = [&] {
    std::vector<std::string> all = {creds()};
    for (const char* dir : {".yavhome/profiles/home", ".yavhome/profiles/work", ".yavhome/kept"}) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(home.at(dir), ec)) {
        all.push_back(e.path().string());
      }
    }
    return all;
  };

  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> delayUs(0, 150000);
  const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
  const char* targets[] = {"work", "home"};
  for (int i = 0; i < 150; ++i) {
    int sig = signals[i % 3];
    SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig));
    const char* target = targets[(i / 3) % 2];
    // A hard kill leaves its temporary files for the next run to clear.
    bool leftBefore =
        yavtest::fileExists(creds() + ".yav.tmp") || yavtest::fileExists(config() + ".yav.tmp");
    if (i % 6 == 0) {
      // To the account that is not live, so that there is a rename to meet.
      bool workLive = yavtest::readFile(config()).find("\"uuid-work\"") != std::string::npos;
      killBetweenRenames(workLive ? "home" : "work");
    } else {
      killSwitch(target, std::chrono::microseconds(delayUs(rng)), sig);
    }
    if (sig != SIGKILL && !leftBefore) {
      EXPECT_FALSE(yavtest::fileExists(creds() + ".yav.tmp"));
      EXPECT_FALSE(yavtest::fileExists(config() + ".yav.tmp"));
    }
    // Claude Code refreshes the live tokens: the new ones belong to whoever
    // the refresh token was issued to.
    std::string owner = ownerOf(yavtest::readFile(creds()));
    ASSERT_TRUE(gen.count(owner)) << "credentials file torn";
    ++gen[owner];
    yavtest::writeFile(creds(), newest(owner));

    for (std::string who : {"home", "work"}) {
      std::string saved =
          yavtest::readFile(home.at(".yavhome/profiles/" + who + "/credentials.json"));
      EXPECT_EQ(ownerOf(saved), who) << who << "'s profile holds another account's tokens";
    }
    for (std::string who : {"home", "work"}) {
      bool kept = false;
      for (const std::string& place : places())
        kept = kept || yavtest::readFile(place) == newest(who);
      EXPECT_TRUE(kept) << "the newest tokens of " << who << " are lost";
    }
    if (::testing::Test::HasFailure()) break;
  }

  // The next switches succeed, and each account's profile holds its own.
  for (const char* target : {"work", "home"}) {
    yavtest::RunResult r = yav({target});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  for (std::string who : {"home", "work"}) {
    EXPECT_EQ(ownerOf(yavtest::readFile(home.at(".yavhome/profiles/" + who + "/credentials.json"))),
              who);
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
