// A closed terminal (SIGTERM, SIGHUP) while yav holds Claude Code's locks.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/fs.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;

// yav waits for a lock that Claude Code keeps while the signal comes: it
// stops at once, gives up the locks it had taken, and dies of the signal.
TEST(LocksAndSignals, ASignalDuringTheWaitEndsYavWithoutLeavingItsLocks) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    yavtest::TempDir home;
    yavtest::FakeClaude claude(home);
    const std::string creds = "{\"claudeAiOauth\":{\"refreshToken\":\"test-refresh-a\"}}";
    const std::string config = "{\"oauthAccount\":{\"accountUuid\":\"ua\"}}";
    yavtest::writeFile(home.at(".yavhome/profiles/a/credentials.json"), creds);
    yavtest::writeFile(home.at(".yavhome/profiles/a/account.json"), "{\"accountUuid\":\"ua\"}");
    yavtest::writeFile(home.at(".yavhome/profiles/b/credentials.json"), "{\"b\":1}");
    yavtest::writeFile(home.at(".yavhome/profiles/b/account.json"), "{\"accountUuid\":\"ub\"}");
    yavtest::writeFile(home.at(".claude/.credentials.json"), creds);
    yavtest::writeFile(home.at(".claude.json"), config);
    const std::string held = home.at(".claude.json.lock");
    yavtest::makeDirs(held);

    yavtest::RunOptions opts;
    opts.env = claude.env();
    for (auto& [k, v] : yavtest::homeEnv(home.path())) opts.env[k] = v;
    opts.env["YAV_LANG"] = "en";
    const std::string pidFile = home.at("yav.pid");
    opts.args = {"-c", "echo $$ > \"$1\"; exec \"$2\" b", "sh", pidFile, yavtest::yavPath()};
    std::thread closer([&] {
      // Once yav holds the locks before the busy one, it is waiting for it.
      const std::string taken = home.at(".claude/.storage-write.lock");
      for (int i = 0; i < 3000 && !yav::fs::isDir(taken); ++i) std::this_thread::sleep_for(5ms);
      std::this_thread::sleep_for(300ms);
      pid_t pid = static_cast<pid_t>(std::stol("0" + yavtest::readFile(pidFile)));
      if (pid > 0) ::kill(pid, sig);
    });
    auto start = std::chrono::steady_clock::now();
    yavtest::RunResult r = yavtest::runProgram("/bin/sh", opts);
    closer.join();
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_EQ(yavtest::readFile(home.at(".claude/.credentials.json")), creds);
    EXPECT_EQ(yavtest::readFile(home.at(".claude.json")), config);
    EXPECT_TRUE(yav::fs::isDir(held));
    for (const std::string rel :
         {".claude/.oauth_refresh.lock", ".claude.lock", ".claude/.storage-write.lock"}) {
      EXPECT_FALSE(yavtest::fileExists(home.at(rel))) << rel;
    }
  }
}

}  // namespace
