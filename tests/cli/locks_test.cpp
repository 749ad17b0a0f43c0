// yav beside a Claude Code that holds its locks, and beside another yav run,
// through the real binary.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/fs.hpp"
#include "lock/age.hpp"
#include "lock/lock.hpp"
#include "support/background.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;
using yavtest::RunResult;

void waitForFolder(const std::string& path) {
  for (int i = 0; i < 3000 && !yav::fs::isDir(path); ++i) std::this_thread::sleep_for(5ms);
}

class Locks : public ::testing::Test {
 protected:
  yavtest::TempDir home;
  yavtest::FakeClaude claude{home};

  static std::string credentials(const std::string& who) {
    return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who +
           "\",\"refreshToken\":\"test-refresh-" + who +
           "\",\"scopes\":[\"user:inference\"],\"subscriptionType\":\"pro\"}}";
  }
  static std::string account(const std::string& who) {
    return "{\"accountUuid\":\"uuid-" + who + "\",\"emailAddress\":\"" + who + "@example.com\"}";
  }
  std::string credentialsPath() const { return home.at(".claude/.credentials.json"); }
  std::string configPath() const { return home.at(".claude.json"); }

  // alice is live, and both alice and bob are saved.
  void SetUp() override {
    for (const std::string who : {"alice", "bob"}) {
      yavtest::writeFile(home.at(".yavhome/profiles/" + who + "/credentials.json"),
                         credentials(who));
      yavtest::writeFile(home.at(".yavhome/profiles/" + who + "/account.json"), account(who));
    }
    yavtest::makeDirs(home.at(".claude"));
    yavtest::writeFile(credentialsPath(), credentials("alice"));
    yavtest::writeFile(configPath(), "{\"oauthAccount\": " + account("alice") + "}");
  }

  RunResult yav(const std::vector<std::string>& args) {
    return yavtest::runYavAt(home.path(), claude, args);
  }

  // The folders yav makes its lock folders in before it renames them into
  // place, beside Claude Code's.
  int scratchFolders() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.at(".claude"))) {
      if (e.path().filename().string().find(".lock.yav-") != std::string::npos) ++n;
    }
    return n;
  }

  // No lock folder of Claude Code's is left but the one named.
  void expectNoLocksBut(const std::string& kept = "") {
    for (const std::string rel : {".claude/.oauth_refresh.lock", ".claude.lock",
                                  ".claude/.storage-write.lock", ".claude.json.lock"}) {
      std::string p = home.at(rel);
      EXPECT_EQ(yav::fs::isDir(p), p == kept) << p;
    }
  }
};

TEST_F(Locks, ASwitchWaitsForClaudeCodeToReleaseItsLock) {
  std::string lock = home.at(".claude.json.lock");
  yavtest::makeDirs(lock);
  std::thread claudeCode([&] {
    // Once yav holds the locks before this one it is waiting for it; a
    // loaded machine may take a while to get it there.
    waitForFolder(home.at(".claude/.storage-write.lock"));
    std::this_thread::sleep_for(1400ms);
    (void)yav::fs::removeAll(lock);  // the waiting side fails if it stays
  });
  RunResult r = yav({"bob"});
  claudeCode.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Waiting for Claude Code to finish writing its login...\n"
            "Switched to \"bob\" (bob@example.com)\n");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), credentials("bob"));
  expectNoLocksBut();
}

// Claude Code that keeps its credentials lock: after the wait yav names the
// folder and changes nothing, and takes none of its own locks with it.
TEST_F(Locks, ALockHeldPastTheLimitStopsTheSwitchAndNamesIt) {
  std::string lock = home.at(".claude/.storage-write.lock");
  yavtest::makeDirs(lock);
  std::string configBefore = yavtest::readFile(configPath());
  RunResult r = yav({"bob"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Waiting for Claude Code to finish writing its login...\n");
  EXPECT_EQ(r.err, "yav: Claude Code has held the lock " + lock +
                       " for over 10 seconds; if no Claude Code is running, delete that empty "
                       "folder and try again\n");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), credentials("alice"));
  EXPECT_EQ(yavtest::readFile(configPath()), configBefore);
  expectNoLocksBut(lock);
}

// What stands where a lock folder should be and is no lock that Claude
// Code holds: yav says what it found, and never advises deleting anything
// but an empty folder. Each case waits out the limit.
TEST_F(Locks, WhatBlocksALockIsNamedForWhatItIs) {
  const std::string lock = home.at(".claude/.storage-write.lock");
  const std::string file = "yav: A file is where Claude Code keeps its lock folder " + lock +
                           ", so neither Claude Code nor yav can lock there; see what that file "
                           "is, move it elsewhere and try again\n";
  const std::string full = "yav: The folder " + lock +
                           ", where Claude Code keeps a lock, holds files, so it is no lock of "
                           "Claude Code's; see what is in it, move it elsewhere and try again\n";
  struct Case {
    const char* name;
    bool folder;
    bool holdsAFile;
    int age;
    std::string err;
  } cases[] = {
      {"a file", false, false, 0, file},
      {"an old file", false, false, 120, file},
      {"a folder with a file in it", true, true, 0, full},
      {"an old folder with a file in it", true, true, 120, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder) {
      yavtest::makeDirs(lock);
      if (c.holdsAFile) yavtest::writeFile(lock + "/notes.txt", "mine");
    } else {
      yavtest::writeFile(lock, "mine");
    }
    if (c.age > 0) yavtest::backdate(lock, c.age);
    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(yavtest::readFile(credentialsPath()), credentials("alice"));
    EXPECT_EQ(c.holdsAFile ? yavtest::readFile(lock + "/notes.txt") : yavtest::readFile(lock),
              "mine");
    ASSERT_FALSE(yav::fs::removeAll(lock));
  }
}

TEST_F(Locks, ALockLeftByAClaudeCodeThatDiedIsTakenOver) {
  std::string lock = home.at(".claude.lock");
  yavtest::makeDirs(lock);
  yavtest::backdate(lock, 120);
  RunResult r = yav({"bob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Switched to \"bob\" (bob@example.com)\n");
  expectNoLocksBut();
}

// A yav killed after noting a lock folder and before it stood at its path
// (not made yet, or made and stamped under its scratch name): the path is
// free, and Claude Code makes that folder for itself right after. The next
// yav finds it busy and waits for Claude Code to let it go, never taking
// it, and clears the scratch folder.
TEST_F(Locks, AFolderClaudeCodeMadeAfterAKilledRunsNoteIsNotTaken) {
  const std::string journal = home.at(".yavhome/claude-locks.journal");
  const std::string lock = home.at(".claude/.oauth_refresh.lock");
  for (const char* moment : {"lock-noted", "lock-made"}) {
    SCOPED_TRACE(moment);
    SetUp();
    yavtest::RunOptions killed = yavtest::yavOptions(home.path(), claude, {"bob"});
    killed.env["YAV_TEST_KILL_AT"] = moment;
    ASSERT_NE(yavtest::runYav(killed).status, 0);
    ASSERT_NE(yavtest::readFile(journal).find(".oauth_refresh.lock"), std::string::npos);
    ASSERT_FALSE(yav::fs::isDir(lock));
    EXPECT_EQ(scratchFolders(), std::string(moment) == "lock-made" ? 1 : 0);
    yavtest::makeDirs(lock);
    const auto stamp = std::filesystem::last_write_time(lock);

    // The killed run's journal holds its one note; the next run's, once it
    // has cleared that and tried the folder, a note and that it was busy
    // (told by the size alone, since a Windows yav keeps others from
    // reading the file it writes).
    const auto noted = std::filesystem::file_size(journal);
    yavtest::Background next(yavtest::yavPath(), yavtest::yavOptions(home.path(), claude, {"bob"}));
    auto tried = [&] {
      std::error_code ec;
      auto size = std::filesystem::file_size(journal, ec);
      return !ec && size > noted;
    };
    for (int i = 0; i < 1000 && !tried(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(tried());
    EXPECT_TRUE(yav::fs::isDir(lock));
    EXPECT_EQ(std::filesystem::last_write_time(lock), stamp);
    EXPECT_EQ(yavtest::readFile(credentialsPath()), credentials("alice"));
    (void)yav::fs::removeAll(lock);  // Claude Code is done with it
    const RunResult& r = next.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Switched to \"bob\" (bob@example.com)"), std::string::npos) << r.out;
    EXPECT_EQ(yavtest::readFile(credentialsPath()), credentials("bob"));
    expectNoLocksBut();
    EXPECT_EQ(scratchFolders(), 0);
  }
}

// Commands that change files wait for another yav run; those that only
// read do not.
TEST_F(Locks, ChangingCommandsWaitForAnotherYavRun) {
  yav::lock::Wait wait;
  auto [other, err] = yav::lock::takeRun(home.at(".yavhome/yav.lock"), wait);
  ASSERT_FALSE(err) << err.message();

  RunResult ls = yav({"current"});
  EXPECT_EQ(ls.status, 0);
  EXPECT_EQ(ls.out, "alice\talice@example.com\tPro\n");

  // Long enough for yav to start and wait past its notice, even when the
  // machine is busy.
  std::thread otherRun([&] {
    std::this_thread::sleep_for(3s);
    other = {};
  });
  RunResult r = yav({"bob"});
  otherRun.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Waiting for another yav command to finish...\n"
            "Switched to \"bob\" (bob@example.com)\n");
}

}  // namespace
