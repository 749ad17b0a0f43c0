// The lock module against real folders and files: waiting, giving up,
// taking over abandoned locks, and never leaving a lock of its own behind.
#include "lock/lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/fs.hpp"
#include "claude/paths.hpp"
#include "lock/age.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using yav::lock::Folder;
using yavtest::fileExists;

class LockFolders : public ::testing::Test {
 protected:
  yavtest::TempDir dir;
  std::atomic<int> notices{0};

  yav::lock::Wait quickWait(std::chrono::milliseconds limit = 400ms) {
    yav::lock::Wait w;
    w.notice = [this] { ++notices; };
    w.limit = limit;
    w.noticeAfter = 100ms;
    return w;
  }
  std::string held(const std::string& name, int ageSeconds = 0) {
    std::string p = dir.at(name);
    yavtest::makeDirs(p);
    if (ageSeconds != 0) yavtest::backdate(p, ageSeconds);
    return p;
  }
};

TEST_F(LockFolders, TakesFreeFoldersAndRemovesThemAtRelease) {
  std::vector<Folder> folders = {{dir.at("a.lock"), 60s}, {dir.at("b.lock"), 10s}};
  auto [locks, err] = yav::lock::take(folders, quickWait());
  ASSERT_FALSE(err) << err.message();
  EXPECT_TRUE(yav::fs::isDir(dir.at("a.lock")));
  EXPECT_TRUE(yav::fs::isDir(dir.at("b.lock")));
  locks.release();
  EXPECT_FALSE(fileExists(dir.at("a.lock")));
  EXPECT_FALSE(fileExists(dir.at("b.lock")));
  EXPECT_EQ(notices, 0);
}

// A holder that keeps its lock fresh is waited for, with one notice, and
// then reported by name; its folder stays, and what was taken goes.
TEST_F(LockFolders, AFreshLockIsWaitedForThenReported) {
  std::string busy = held("busy.lock");
  std::vector<Folder> folders = {{dir.at("first.lock"), 60s}, {busy, 10s}};
  auto start = Clock::now();
  auto [locks, err] = yav::lock::take(folders, quickWait());
  auto took = Clock::now() - start;
  auto* e = yav::asKind<yav::lock::BusyError>(err);
  ASSERT_NE(e, nullptr) << err.message();
  EXPECT_EQ(e->path, busy);
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(yav::fs::isDir(busy));
  EXPECT_FALSE(fileExists(dir.at("first.lock")));
}

TEST_F(LockFolders, ALockReleasedDuringTheWaitIsTaken) {
  std::string busy = held("busy.lock");
  std::thread holder([&] {
    std::this_thread::sleep_for(250ms);
    (void)yav::fs::removeAll(busy);  // the waiting side fails if it stays
  });
  auto [locks, err] = yav::lock::take({{busy, 10s}}, quickWait(5s));
  holder.join();
  ASSERT_FALSE(err) << err.message();
  EXPECT_TRUE(yav::fs::isDir(busy));
  EXPECT_EQ(notices, 1);
}

// Each lock is taken over after Claude Code's own age for it, never sooner.
TEST_F(LockFolders, AnAbandonedLockIsTakenOverAfterItsOwnAge) {
  yav::claude::Paths paths{dir.at("claude/.credentials.json"), dir.at("claude.json")};
  paths.folder = dir.at("claude");
  yavtest::makeDirs(dir.at("claude"));
  std::vector<Folder> folders = yav::claude::lockFolders(paths);
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0].path, dir.at("claude/.oauth_refresh.lock"));
  EXPECT_EQ(folders[1].path, dir.at("claude.lock"));
  EXPECT_EQ(folders[2].path, dir.at("claude/.storage-write.lock"));
  EXPECT_EQ(folders[3].path, dir.at("claude.json.lock"));
  struct Case {
    std::size_t which;
    int age;
    bool takenOver;
  };
  const Case cases[] = {
      {0, 70, true}, {0, 50, false}, {1, 70, true}, {1, 50, false},
      {2, 20, true}, {2, 12, false}, {3, 12, true}, {3, 5, false},
  };
  for (const Case& c : cases) {
    const std::string& path = folders[c.which].path;
    SCOPED_TRACE(path + " aged " + std::to_string(c.age) + " s");
    held(path.substr(dir.path().size() + 1), c.age);
    auto [locks, err] = yav::lock::take(folders, quickWait(200ms));
    if (c.takenOver) {
      EXPECT_FALSE(err) << err.message();
      locks.release();
      EXPECT_FALSE(fileExists(path));
    } else {
      EXPECT_TRUE(yav::asKind<yav::lock::BusyError>(err));
      EXPECT_TRUE(yav::fs::isDir(path));
      ASSERT_FALSE(yav::fs::removeAll(path));
    }
    for (const Folder& f : folders) EXPECT_FALSE(fileExists(f.path)) << f.path;
  }
}

// Claude Code stamps a new lock up to a second ahead of the clock.
TEST_F(LockFolders, AStampAheadOfTheClockIsFresh) {
  std::string busy = held("busy.lock", -1);
  auto [locks, err] = yav::lock::take({{busy, 10s}}, quickWait(200ms));
  EXPECT_TRUE(yav::asKind<yav::lock::BusyError>(err));
}

TEST_F(LockFolders, CtrlCEndsTheWaitAndReleasesWhatWasTaken) {
  std::string busy = held("busy.lock");
  yav::lock::Wait w = quickWait(0ms);  // no limit: only the interrupt ends it
  std::thread interrupt([&] {
    std::this_thread::sleep_for(300ms);
    w.ctx.cancel();
  });
  auto [locks, err] = yav::lock::take({{dir.at("first.lock"), 60s}, {busy, 10s}}, w);
  interrupt.join();
  EXPECT_TRUE(yav::isError(err, yav::lock::ErrCanceled)) << err.message();
  EXPECT_FALSE(fileExists(dir.at("first.lock")));
  EXPECT_TRUE(yav::fs::isDir(busy));
}

TEST_F(LockFolders, AFailureReleasesWhatWasTaken) {
  // A folder that cannot be made: below a file (POSIX), or with a name
  // Windows refuses (where a file in the path reads as a missing folder).
  yavtest::writeFile(dir.at("notafolder"), "x");
  std::string bad = yavtest::kWindows ? dir.at("bad<name.lock") : dir.at("notafolder/x.lock");
  auto [locks, err] = yav::lock::take({{dir.at("first.lock"), 60s}, {bad, 10s}}, quickWait());
  EXPECT_TRUE(err);
  EXPECT_FALSE(fileExists(dir.at("first.lock")));
  EXPECT_EQ(yavtest::readFile(dir.at("notafolder")), "x");
}

// Claude Code's folder is never created, not even for a lock.
TEST_F(LockFolders, AMissingFolderIsNotCreated) {
  auto [locks, err] = yav::lock::take({{dir.at("missing/.storage-write.lock"), 15s}}, quickWait());
  EXPECT_FALSE(err) << err.message();
  EXPECT_TRUE(locks.paths().empty());
  EXPECT_FALSE(fileExists(dir.at("missing")));
}

TEST_F(LockFolders, ARunLockExcludesAnotherUntilItGoes) {
  std::string path = dir.at("yav.lock");
  auto [first, err] = yav::lock::takeRun(path, quickWait());
  ASSERT_FALSE(err) << err.message();
  ASSERT_TRUE(first.held());

  yav::lock::Wait w = quickWait(0ms);
  std::thread interrupt([&] {
    std::this_thread::sleep_for(300ms);
    w.ctx.cancel();
  });
  auto [second, werr] = yav::lock::takeRun(path, w);
  interrupt.join();
  EXPECT_TRUE(yav::isError(werr, yav::lock::ErrCanceled)) << werr.message();
  EXPECT_EQ(notices, 1);

  first = {};
  auto [third, terr] = yav::lock::takeRun(path, quickWait());
  EXPECT_FALSE(terr) << terr.message();
  EXPECT_TRUE(third.held());
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(path), 0600u);
  }
}

// A look that finishes a cut-off switch only tries yav's lock, and a
// changing run waits for it: each must keep the other out, and neither may
// fail because the other holds the file.
TEST_F(LockFolders, ATriedRunLockAndATakenOneKeepEachOtherOut) {
  const std::string path = dir.at("yav.lock");
  {
    auto [tried, err] = yav::lock::tryRun(path, yav::lock::Share::Exclusive);
    ASSERT_FALSE(err) << err.message();
    ASSERT_TRUE(tried.held());
    auto [taken, terr] = yav::lock::takeRun(path, quickWait(200ms));
    EXPECT_TRUE(yav::asKind<yav::lock::BusyError>(terr)) << terr.message();
    EXPECT_FALSE(taken.held());
  }
  auto [taken, terr] = yav::lock::takeRun(path, quickWait());
  ASSERT_FALSE(terr) << terr.message();
  auto [tried, err] = yav::lock::tryRun(path, yav::lock::Share::Exclusive);
  EXPECT_FALSE(err) << err.message();
  EXPECT_FALSE(tried.held());
}

}  // namespace
