// yav beside another program that holds one of its files open, as an editor,
// a virus scanner or a backup tool does. A momentary hold is waited out; a
// longer one is reported by the file's name, is never taken for a missing
// profile, and never leaves a switch half done.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/hold.hpp"

namespace {

using yavtest::HeldFile;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;

// Well beyond the moment yav takes to start, well within the two seconds
// it waits.
constexpr int kMomentMs = 300;
// Well beyond the two seconds.
constexpr int kLongMs = 5000;

class HeldFiles : public yavtest::ClaudeHome {
 protected:
  const Login alice = makeLogin("alice"), bob = makeLogin("bob");

  // Both accounts saved, with live the logged-in one; nothing else.
  void reset(const Login& live) {
    yavtest::removeAll(home.at(".yavhome"));
    saveProfile(alice);
    saveProfile(bob);
    setLive(live);
  }

  static void expectHeldAndReleased(HeldFile& hold) {
    const RunResult& holder = hold.wait();
    EXPECT_EQ(holder.status, 0) << holder.err;
    EXPECT_EQ(holder.out, "held\n");
  }
};

TEST_F(HeldFiles, ARunWaitsOutAMomentaryHoldOnAFileItReads) {
  const Login aliceRefreshed = makeLogin("alice", 2);
  struct Case {
    const char* name;
    Login live;
    std::function<std::string()> held;
    std::vector<std::string> args;
    std::function<void(const RunResult&)> check;
  };
  const Case cases[] = {
      {"switching to a profile whose tokens are held",
       bob,
       [&] { return profileFile("alice", "credentials.json"); },
       {"alice"},
       [&](const RunResult& r) {
         EXPECT_EQ(r.out, "Switched to \"alice\" (alice@example.com)\n");
         EXPECT_EQ(readFile(credentialsPath()), alice.credentials);
         expectProfile("bob", bob);
       }},
      {"listing a profile whose tokens are held",
       bob,
       [&] { return profileFile("alice", "credentials.json"); },
       {"ls"},
       [&](const RunResult& r) {
         EXPECT_EQ(r.out.rfind("2 saved accounts:\n", 0), 0u) << r.out;
         EXPECT_NE(r.out.find("│   │ alice   │ alice@example.com │"), std::string::npos) << r.out;
       }},
      {"switching away while Claude Code's live tokens are held",
       aliceRefreshed,
       [&] { return credentialsPath(); },
       {"bob"},
       [&](const RunResult& r) {
         EXPECT_EQ(r.out, "Switched to \"bob\" (bob@example.com)\n");
         expectProfile("alice", aliceRefreshed);
         EXPECT_EQ(readFile(credentialsPath()), bob.credentials);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(c.live);
    HeldFile hold(c.held(), kMomentMs);
    ASSERT_TRUE(hold.began()) << hold.report();

    RunResult r = yav(c.args);
    expectHeldAndReleased(hold);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    c.check(r);
  }
}

// A profile file that cannot be read now is not a missing profile: yav
// names the file, and never advises a step that would make a second
// profile of the same account.
TEST_F(HeldFiles, AFileHeldLongerIsNamedNeverTakenForAMissingProfile) {
  const Login carol = makeLogin("carol");
  struct Case {
    const char* name;
    std::string held;  // whose profile credentials are held
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"switching to it", "bob", {"bob"}},
      {"listing it", "bob", {"ls"}},
      {"switching away from the live account", "alice", {"carol"}},
      {"saving the live account", "alice", {"add"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(alice);
    saveProfile(carol);
    const std::string file = profileFile(c.held, "credentials.json");
    HeldFile hold(file, kLongMs);
    ASSERT_TRUE(hold.began()) << hold.report();

    RunResult r = yav(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "yav: Open " + file + ": Sharing violation\n");
    expectHeldAndReleased(hold);
    EXPECT_EQ(readFile(credentialsPath()), alice.credentials);
    EXPECT_FALSE(yavtest::fileExists(profileFile("alice@example.com", "credentials.json")));
  }
}

// The config held against replacement (readers still let in) past the
// wait: the switch has replaced the credentials already, so it puts them
// back and says that it did not happen, instead of leaving the new
// account's tokens beside the old account's name.
TEST_F(HeldFiles, ASwitchWhoseConfigCannotBeReplacedIsUndone) {
  reset(alice);
  const std::string configBefore = readFile(configPath());
  {
    HeldFile hold(configPath(), kLongMs, HeldFile::Share::Read);
    ASSERT_TRUE(hold.began()) << hold.report();
    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("yav: The switch did not happen: Rename ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(". Claude Code's files are as they were\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".."), std::string::npos) << r.err;
    expectHeldAndReleased(hold);
  }
  EXPECT_EQ(readFile(credentialsPath()), alice.credentials);
  EXPECT_EQ(readFile(configPath()), configBefore);
  EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav-switch"));
  EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav.tmp"));
  EXPECT_FALSE(yavtest::fileExists(configPath() + ".yav.tmp"));
  RunResult r = yav({"current"});
  EXPECT_EQ(r.out, "alice\talice@example.com\tPro\n");

  // With the hold gone, the same switch goes through.
  r = yav({"bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(credentialsPath()), bob.credentials);
  expectProfile("alice", alice);
}

// The first run cannot copy a file held open: the one-time backup is not
// made then, and the next run makes it whole, as the files were before yav
// first changed them.
TEST_F(HeldFiles, ABackupCutShortIsMadeWholeByTheNextRun) {
  reset(alice);
  const std::string configBefore = readFile(configPath());
  {
    HeldFile hold(configPath(), kLongMs);
    ASSERT_TRUE(hold.began()) << hold.report();
    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 1);
    expectHeldAndReleased(hold);
  }
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/backup")));
  RunResult r = yav({"bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(home.at(".yavhome/backup/.credentials.json")), alice.credentials);
  EXPECT_EQ(readFile(home.at(".yavhome/backup/.claude.json")), configBefore);
}

// Claude Code runs the status line after every message and waits for it: a
// usage file another program holds is neither waited for nor damaged, and
// the figures it could not keep are kept by a later line.
TEST_F(HeldFiles, TheStatusLineNeverWaitsForAHeldUsageFile) {
  const std::string figures = home.at(".yavhome/usage.json");
  auto input = [](const std::string& used) {
    return "{\"session_id\": \"s\", \"rate_limits\": {\"five_hour\": {\"used_percentage\": " +
           used + ", \"resets_at\": 4102444800}}}\n";
  };
  struct Case {
    const char* name;
    HeldFile::Share share;
  };
  const Case cases[] = {
      {"held from everyone", HeldFile::Share::None},
      {"held against replacement", HeldFile::Share::Read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset(alice);
    RunResult first = yav({"statusline"}, input("10"));
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string kept = readFile(figures);
    ASSERT_NE(kept.find("10"), std::string::npos) << kept;
    RunResult line;
    {
      HeldFile hold(figures, kLongMs, c.share);
      ASSERT_TRUE(hold.began()) << hold.report();
      const auto start = std::chrono::steady_clock::now();
      line = yav({"statusline"}, input("42"));
      const auto took = std::chrono::steady_clock::now() - start;
      // Each wait for a hold lasts two seconds.
      EXPECT_LT(took, std::chrono::milliseconds(2000));
      EXPECT_EQ(line.status, 0) << line.err;
      EXPECT_EQ(line.err, "");
      expectHeldAndReleased(hold);
    }
    EXPECT_EQ(readFile(figures), kept);
    EXPECT_FALSE(yavtest::fileExists(figures + ".yav.tmp"));

    // The same line once the hold is gone, which keeps the new figures.
    RunResult after = yav({"statusline"}, input("42"));
    EXPECT_EQ(after.out, line.out);
    EXPECT_NE(line.out.find("42%"), std::string::npos) << line.out;
    EXPECT_NE(readFile(figures).find("42"), std::string::npos) << readFile(figures);
  }
}

}  // namespace
