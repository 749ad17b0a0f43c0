#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/fs.hpp"
#include "support/support.hpp"

namespace {

using yavtest::TempDir;

// A modification time long past, so that a write in place within the same
// tick of the clock as the read still shows as a change.
void backdate(const std::string& path) {
  const timespec past[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
}

void writeInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Bytes of megabytes are the file's own pages, not a copy: they stay what
// was read while the file is replaced by a rename, as Claude Code replaces
// its config, and tell when someone wrote the file in place.
TEST(FsBytes, AMappedFileTellsAWriteInPlace) {
  struct Case {
    const char* what;
    std::size_t size;
    bool changed;  // what unchanged() must then say
  };
  const Case cases[] = {
      {"large, replaced by a rename", 3 << 20, false},
      {"large, written in place", 3 << 20, true},
      {"large, cut short", 3 << 20, true},
      {"small, written in place", 4096, false},  // a copy, whatever the file does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string path = t.at("config.json");
    std::string original(c.size, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) {
      original[i] = static_cast<char>('a' + i % 26);
    }
    yavtest::writeFile(path, original);
    backdate(path);
    auto [bytes, err] = yav::fs::readFileBytes(path);
    ASSERT_FALSE(err) << err.message();
    const std::string what(c.what);
    if (what.find("rename") != std::string::npos) {
      yavtest::writeFile(t.at("new.json"), std::string(c.size, 'z'));
      ASSERT_EQ(std::rename(t.at("new.json").c_str(), path.c_str()), 0);
    } else if (what.find("cut") != std::string::npos) {
      ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    } else {
      writeInPlace(path, "ZZZZ");
    }
    EXPECT_EQ(!bytes.unchanged(), c.changed);
    // Mapped pages cut off the file cannot be read at all.
    if (what.find("cut") == std::string::npos && !c.changed) {
      EXPECT_TRUE(bytes.view() == original);
    }
  }
}

}  // namespace
