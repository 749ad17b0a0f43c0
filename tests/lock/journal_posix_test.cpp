// A process killed while it holds Claude Code's locks: the next one to use
// the journal removes what it left, and nothing of anyone else's.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "base/fs.hpp"
#include "lock/age.hpp"
#include "lock/lock.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;

TEST(LockJournal, TheNextTakeRemovesWhatAKilledHolderLeft) {
  yavtest::TempDir dir;
  const std::string journal = dir.at("journal");
  // Claude Code holds one lock the whole time; the killed process was
  // waiting for it.
  const std::string claudeCodes = dir.at("theirs.lock");
  yavtest::makeDirs(claudeCodes);
  const std::vector<yav::lock::Folder> folders = {
      {dir.at("a.lock"), 60s}, {dir.at("b.lock"), 10s}, {claudeCodes, 10s}};

  pid_t pid = ::fork();
  if (pid == 0) {
    yav::lock::Wait wait;
    wait.limit = 0ms;
    auto [held, err] = yav::lock::take(folders, wait, journal);
    ::_exit(err ? 1 : 0);  // never reached while the lock is busy
  }
  ASSERT_GT(pid, 0);
  // Until the child has taken both of its folders and is waiting.
  for (int i = 0; i < 500 && !(yav::fs::isDir(dir.at("b.lock"))); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(200ms);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(yav::fs::isDir(dir.at("a.lock")));
  ASSERT_TRUE(yav::fs::isDir(dir.at("b.lock")));

  yav::lock::Wait wait;
  wait.limit = 300ms;
  auto [held, err] = yav::lock::take({folders[0], folders[1]}, wait, journal);
  EXPECT_FALSE(err) << err.message();
  EXPECT_TRUE(yav::fs::isDir(claudeCodes));
  held.release();
  EXPECT_FALSE(yavtest::fileExists(dir.at("a.lock")));
  EXPECT_FALSE(yavtest::fileExists(dir.at("b.lock")));
  EXPECT_FALSE(yavtest::fileExists(journal));
  EXPECT_TRUE(yav::fs::isDir(claudeCodes));
}

// A folder whose time is not its noted stamp to the microsecond is no
// longer the noted holder's, whose folders stand at their paths stamped
// already: a Claude Code made it right after the note (and stamps in whole
// milliseconds), or made it before.
TEST(LockJournal, AFolderWithoutItsNotedStampIsLeftAlone) {
  struct Case {
    std::string what;
    std::int64_t lagNanos;  // how far the folder's own time lies before the note's
  };
  for (const Case& c : {Case{"made a tick of the file clock behind the note", 4'000'000},
                        Case{"made a millisecond after the note", -1'000'000},
                        Case{"made a second before the note", 1'000'000'000}}) {
    SCOPED_TRACE(c.what);
    yavtest::TempDir dir;
    const std::string journal = dir.at("journal");
    const std::string lock = dir.at("a.lock");
    yavtest::makeDirs(lock);
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    const std::int64_t made = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    const std::int64_t noted = made + c.lagNanos;
    yavtest::writeFile(journal, std::to_string(noted / 1'000'000'000) + " " +
                                    std::to_string(noted % 1'000'000'000) + " " + lock + "\n");

    yav::lock::Wait wait;
    wait.limit = 200ms;
    auto [held, err] = yav::lock::take({{lock, 60s}}, wait, journal);
    EXPECT_TRUE(yav::asKind<yav::lock::BusyError>(err)) << err.message();
    EXPECT_TRUE(yav::fs::isDir(lock));
    struct stat after {};
    ASSERT_EQ(::stat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino);
  }
}

// A folder that someone took over after the killed holder's stamp is no
// longer the holder's to remove.
TEST(LockJournal, AFolderRestampedSinceIsLeftAlone) {
  yavtest::TempDir dir;
  const std::string journal = dir.at("journal");
  const std::string lock = dir.at("a.lock");
  pid_t pid = ::fork();
  if (pid == 0) {
    auto [held, err] = yav::lock::take({{lock, 60s}}, yav::lock::Wait{}, journal);
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(yav::fs::isDir(lock));
  yavtest::backdate(lock, -1);  // a new holder's stamp

  yav::lock::Wait wait;
  wait.limit = 200ms;
  auto [held, err] = yav::lock::take({{lock, 60s}}, wait, journal);
  EXPECT_TRUE(yav::asKind<yav::lock::BusyError>(err)) << err.message();
  EXPECT_TRUE(yav::fs::isDir(lock));
}

}  // namespace
