// Replays the committed corpus of interesting inputs through every fuzz
// property, so each test run re-checks what fuzzing once found.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/checks.hpp"
#include "support/support.hpp"

namespace {

TEST(FuzzCorpus, EveryCommittedInputKeepsItsProperties) {
  namespace stdfs = std::filesystem;
  const stdfs::path root = stdfs::path(YAV_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  for (const yavfuzz::Target& target : yavfuzz::targets()) {
    const stdfs::path dir = root / target.name;
    ASSERT_TRUE(stdfs::is_directory(dir)) << dir;
    std::size_t replayed = 0;
    for (const auto& entry : stdfs::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      target.check(yavtest::readFile(entry.path().string()));
      ++replayed;
    }
    EXPECT_GT(replayed, 0u) << target.name;
  }
}

}  // namespace
