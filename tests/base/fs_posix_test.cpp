#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/fs.hpp"
#include "lock/age.hpp"
#include "support/support.hpp"

namespace {

using yavtest::TempDir;

// Bytes of megabytes are the file's own pages, not a copy: they stay what
// was read while the file is replaced by a rename, as Claude Code replaces
// its config, and tell when someone wrote the file in place.
TEST(FsBytes, AMappedFileTellsAWriteInPlace) {
  enum class Then { Renamed, WrittenInPlace, CutShort };
  struct Case {
    const char* what;
    std::size_t size;
    Then then;
    bool changed;  // what unchanged() must then say
  };
  const Case cases[] = {
      {"large, replaced by a rename", 3 << 20, Then::Renamed, false},
      {"large, written in place", 3 << 20, Then::WrittenInPlace, true},
      {"large, cut short", 3 << 20, Then::CutShort, true},
      {"small, written in place", 4096, Then::WrittenInPlace, false},  // a copy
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
    // So that a write in place within the same tick of the clock as the
    // read still shows as a change.
    yavtest::backdate(path, 3600);
    auto [bytes, err] = yav::fs::readFileBytes(path);
    ASSERT_FALSE(err) << err.message();
    switch (c.then) {
      case Then::Renamed:
        yavtest::writeFile(t.at("new.json"), std::string(c.size, 'z'));
        ASSERT_EQ(std::rename(t.at("new.json").c_str(), path.c_str()), 0);
        break;
      case Then::WrittenInPlace:
        yavtest::writeInPlace(path, 0, "ZZZZ");
        break;
      case Then::CutShort:
        ASSERT_EQ(::truncate(path.c_str(), 10), 0);
        break;
    }
    EXPECT_EQ(!bytes.unchanged(), c.changed);
    // Mapped pages cut off the file cannot be read at all, and those written
    // over hold the new bytes.
    if (!c.changed) {
      EXPECT_TRUE(bytes.view() == original);
    }
  }
}

}  // namespace
