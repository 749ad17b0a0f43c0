#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/fs.hpp"
#include "base/win.hpp"
#include "support/support.hpp"

namespace {

using yavtest::TempDir;
using Clock = std::chrono::steady_clock;

// What a virus scanner or an indexer does while it reads a file: an open
// handle that lets others read and write but not delete or rename.
HANDLE holdWithoutDelete(const std::string& path) {
  return CreateFileW(yav::win::widenPath(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(FsRenameWindows, WaitsOutABriefHoldOnEitherFile) {
  struct Case {
    const char* held;
    DWORD firstError;  // what one plain MoveFileExW gives meanwhile
  };
  const Case cases[] = {{"target", ERROR_ACCESS_DENIED}, {"tmp", ERROR_SHARING_VIOLATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    TempDir t;
    yavtest::writeFile(t.at("tmp"), "new");
    yavtest::writeFile(t.at("target"), "old");
    HANDLE h = holdWithoutDelete(t.at(c.held));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // The hold does block a single attempt, so a pass below is the waiting.
    EXPECT_FALSE(MoveFileExW(yav::win::widenPath(t.at("tmp")).c_str(),
                             yav::win::widenPath(t.at("target")).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), c.firstError);

    std::thread release([h] {
      Sleep(300);
      CloseHandle(h);
    });
    const Clock::time_point start = Clock::now();
    yav::Error err = yav::fs::rename(t.at("tmp"), t.at("target"));
    const long long took = msSince(start);
    release.join();
    EXPECT_FALSE(err) << err.message();
    EXPECT_GE(took, 250);
    EXPECT_EQ(yavtest::readFile(t.at("target")), "new");
    EXPECT_FALSE(yavtest::fileExists(t.at("tmp")));
  }
}

TEST(FsRenameWindows, GivesUpOnAHoldThatOutlastsTheWait) {
  TempDir t;
  yavtest::writeFile(t.at("tmp"), "new");
  yavtest::writeFile(t.at("target"), "old");
  HANDLE h = holdWithoutDelete(t.at("target"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  const Clock::time_point start = Clock::now();
  yav::Error err = yav::fs::rename(t.at("tmp"), t.at("target"));
  const long long took = msSince(start);
  CloseHandle(h);

  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(),
            yav::win::pathError("rename", t.at("tmp") + " " + t.at("target"), ERROR_ACCESS_DENIED)
                .message());
  EXPECT_FALSE(yav::isNotExist(err));
  // About two seconds: long enough for a scanner to finish, short enough
  // that a file held for good does not hang the command.
  EXPECT_GE(took, 1800);
  EXPECT_LT(took, 3500);
  EXPECT_EQ(yavtest::readFile(t.at("tmp")), "new");
  EXPECT_EQ(yavtest::readFile(t.at("target")), "old");
}

TEST(FsRenameWindows, FailsAtOnceWhenNoWaitCanHelp) {
  TempDir t;
  yavtest::writeFile(t.at("tmp"), "new");
  yavtest::writeFile(t.at("dir/inside"), "keep");

  // A folder in the target's place gives the same ERROR_ACCESS_DENIED as a
  // held file; a missing source gives not-found.
  struct Case {
    const char* from;
    const char* to;
    bool notExist;
  };
  const Case cases[] = {{"tmp", "dir", false}, {"gone", "target", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string from = t.at(c.from);
    const std::string to = t.at(c.to);
    const Clock::time_point start = Clock::now();
    yav::Error err = yav::fs::rename(from, to);
    const long long took = msSince(start);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("rename " + from + " " + to + ": ", 0), 0u) << err.message();
    EXPECT_EQ(yav::isNotExist(err), c.notExist);
    EXPECT_LT(took, 500);
  }
  EXPECT_EQ(yavtest::readFile(t.at("tmp")), "new");
  EXPECT_EQ(yavtest::readFile(t.at("dir/inside")), "keep");
}

// What an editor or a backup tool may do: an open handle that shares the
// file with no one.
HANDLE holdWithoutSharing(const std::string& path) {
  return CreateFileW(yav::win::widenPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What one open and read of the file gives, with no waiting: 0 or the error.
DWORD plainReadError(const std::string& path) {
  HANDLE h = CreateFileW(yav::win::widenPath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  char buf[16];
  DWORD got = 0;
  const DWORD e = ReadFile(h, buf, sizeof buf, &got, nullptr) ? 0 : GetLastError();
  CloseHandle(h);
  return e;
}

// The two whole-file readers, as one shape.
struct Reader {
  const char* name;
  yav::Result<std::string> (*read)(const std::string& path);
};
const Reader kReaders[] = {
    {"readFile", yav::fs::readFile},
    {"readFileBytes",
     [](const std::string& path) -> yav::Result<std::string> {
       auto [bytes, err] = yav::fs::readFileBytes(path);
       return {std::string(bytes.view()), err};
     }},
};

// Reads path with reader while h holds it, closing h after 300 ms.
void expectReadWaitsOut(HANDLE h, const std::string& path, const Reader& reader,
                        const std::string& want) {
  std::thread release([h] {
    Sleep(300);
    CloseHandle(h);
  });
  const Clock::time_point start = Clock::now();
  auto [content, err] = reader.read(path);
  const long long took = msSince(start);
  release.join();
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(content, want);
  EXPECT_GE(took, 250);
}

TEST(FsReadWindows, WaitsOutABriefHold) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    TempDir t;
    const std::string path = t.at("credentials.json");
    yavtest::writeFile(path, "{\"k\": 1}");
    HANDLE h = holdWithoutSharing(path);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The hold does refuse one plain open, so a pass below is the waiting.
    EXPECT_EQ(plainReadError(path), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    expectReadWaitsOut(h, path, reader, "{\"k\": 1}");
  }
}

TEST(FsReadWindows, WaitsOutBrieflyLockedBytes) {
  // A holder that locked the file's bytes lets the open through and refuses
  // the read.
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    TempDir t;
    const std::string path = t.at("credentials.json");
    yavtest::writeFile(path, "{\"k\": 1}");
    HANDLE h = CreateFileW(yav::win::widenPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED whole = {};
    ASSERT_TRUE(LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                           MAXDWORD, &whole));
    const DWORD first = plainReadError(path);
    if (first == 0) {
      CloseHandle(h);
      GTEST_SKIP() << "this system lets other handles read locked bytes (as Wine does)";
    }
    EXPECT_EQ(first, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    expectReadWaitsOut(h, path, reader, "{\"k\": 1}");
  }
}

TEST(FsReadWindows, GivesUpOnAHoldThatOutlastsTheWait) {
  TempDir t;
  const std::string path = t.at("credentials.json");
  yavtest::writeFile(path, "{}");
  HANDLE h = holdWithoutSharing(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  const Clock::time_point start = Clock::now();
  auto [content, err] = yav::fs::readFile(path);
  const long long took = msSince(start);
  CloseHandle(h);

  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), yav::win::pathError("open", path, ERROR_SHARING_VIOLATION).message());
  EXPECT_FALSE(yav::isNotExist(err));
  EXPECT_EQ(content, "");
  // The same two seconds as a rename waits.
  EXPECT_GE(took, 1800);
  EXPECT_LT(took, 3500);
}

TEST(FsReadWindows, AMissingFileFailsAtOnce) {
  TempDir t;
  for (const char* rel : {"gone.json", "gone/credentials.json"}) {
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(std::string(rel) + ", " + reader.name);
      const std::string path = t.at(rel);
      const Clock::time_point start = Clock::now();
      auto [content, err] = reader.read(path);
      const long long took = msSince(start);
      ASSERT_TRUE(err);
      EXPECT_TRUE(yav::isNotExist(err)) << err.message();
      EXPECT_EQ(err.message().rfind("open " + path + ": ", 0), 0u) << err.message();
      EXPECT_LT(took, 200);
    }
  }
}

}  // namespace
