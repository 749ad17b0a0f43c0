#include "atomicfile/atomicfile.hpp"

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "support/support.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using yavtest::TempDir;

TEST(AtomicWrite, CreatesAndReplacesWithExactBytesAndMode) {
  TempDir t;
  const std::string path = t.at("creds.json");
  const std::string bytes = std::string("{\"a\":\0\r\n}", 9) + std::string(100000, 'z');
  const struct {
    const char* what;
    bool existing;
    unsigned mode;
  } cases[] = {
      {"new file", false, 0600},
      {"replacing a file", true, 0600},
      {"program mode", true, 0755},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(yav::fs::removeAll(path));
    if (c.existing) yavtest::writeFile(path, "old content that is longer than nothing");
    ASSERT_FALSE(yav::atomicfile::write(path, bytes, c.mode)) << c.what;
    EXPECT_TRUE(yavtest::readFile(path) == bytes) << c.what;
    EXPECT_FALSE(yavtest::fileExists(path + ".yav.tmp")) << c.what;
    if (yavtest::kHasModes) {
      EXPECT_EQ(yavtest::fileMode(path), c.mode) << c.what;
    }
  }
  ASSERT_FALSE(yav::atomicfile::write(path, "", 0600));
  EXPECT_TRUE(yavtest::fileExists(path));
  EXPECT_EQ(yavtest::readFile(path), "");
}

TEST(AtomicWrite, AStaleTemporaryFileLendsNeitherContentNorMode) {
  TempDir t;
  const std::string path = t.at("creds.json");
  yavtest::writeFile(path + ".yav.tmp", "stale stale stale stale stale");
#ifndef _WIN32
  ASSERT_EQ(::chmod((path + ".yav.tmp").c_str(), 0644), 0);
#endif
  ASSERT_FALSE(yav::atomicfile::write(path, "secret", 0600));
  EXPECT_EQ(yavtest::readFile(path), "secret");
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(path), 0600u);
  }
  EXPECT_FALSE(yavtest::fileExists(path + ".yav.tmp"));
}

TEST(AtomicWrite, AMissingFolderIsNotMadeAndNothingIsLeft) {
  TempDir t;
  const std::string path = t.at("absent/creds.json");
  yav::Error err = yav::atomicfile::write(path, "secret", 0600);
  ASSERT_TRUE(err);
  EXPECT_TRUE(yav::isNotExist(err)) << err.message();
  EXPECT_EQ(err.message().rfind("open " + path + ".yav.tmp: ", 0), 0u) << err.message();
  EXPECT_FALSE(yavtest::fileExists(t.at("absent")));
}

TEST(AtomicWrite, AFailedWriteLeavesTheTargetAndTheTemporaryName) {
  TempDir t;
  const std::string path = t.at("creds.json");
  yavtest::writeFile(path, "current");
  yavtest::makeDirs(path + ".yav.tmp");  // cannot be opened as a file
  yav::Error err = yav::atomicfile::write(path, "secret", 0600);
  auto* inTheWay = yav::asKind<yav::atomicfile::FolderInTheWayError>(err);
  ASSERT_NE(inTheWay, nullptr) << err.message();
  EXPECT_EQ(inTheWay->path, path + ".yav.tmp");
  EXPECT_EQ(inTheWay->err.message().rfind("open " + path + ".yav.tmp: ", 0), 0u)
      << inTheWay->err.message();
  EXPECT_EQ(yavtest::readFile(path), "current");
  EXPECT_TRUE(yav::fs::isDir(path + ".yav.tmp"));
}

TEST(AtomicWrite, AFailedRenameRemovesTheTemporaryFile) {
  TempDir t;
  const std::string path = t.at("target");
  yavtest::writeFile(t.at("target/inside"), "keep");
  yav::Error err = yav::atomicfile::write(path, "secret", 0600);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message().rfind("rename " + path + ".yav.tmp " + path + ": ", 0), 0u)
      << err.message();
  EXPECT_FALSE(yavtest::fileExists(path + ".yav.tmp"));
  EXPECT_EQ(yavtest::readFile(t.at("target/inside")), "keep");
}

TEST(AtomicWrite, StagedInPiecesTheFileHoldsThemInOrder) {
  TempDir t;
  const std::string path = t.at("config.json");
  yavtest::writeFile(path, "old");
  // A piece of megabytes goes to the disk in steps: none may be lost,
  // repeated or moved, so its bytes differ all along.
  std::string big(9 * 1024 * 1024 + 3, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  const std::string pieces[] = {"{", "", "\"a\": ", std::string(70000, 'x'), big, "}"};
  auto [staged, err] =
      yav::atomicfile::stagePieces(path, 0600, [&](const yav::atomicfile::Emit& emit) {
        for (const std::string& piece : pieces) {
          if (yav::Error err = emit(piece)) return err;
        }
        return yav::Error{};
      });
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(yavtest::readFile(path), "old");
  ASSERT_FALSE(yav::atomicfile::commit(staged));
  const std::string written = yavtest::readFile(path);
  EXPECT_TRUE(written == "{\"a\": " + std::string(70000, 'x') + big + "}")
      << written.size() << " bytes written";
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(path), 0600u);
  }
}

// The half-written temporary file goes too: a config of megabytes must not
// be left lying beside Claude Code's.
TEST(AtomicWrite, AFailedMakingFailsTheStageAndLeavesTheTarget) {
  TempDir t;
  const std::string path = t.at("config.json");
  yavtest::writeFile(path, "current");
  const yav::Error bad = yav::newError("bad member");
  auto [staged, err] =
      yav::atomicfile::stagePieces(path, 0600, [&](const yav::atomicfile::Emit& emit) {
        if (yav::Error werr = emit("half a text")) return werr;
        return bad;
      });
  EXPECT_TRUE(yav::isError(err, bad)) << err.message();
  EXPECT_EQ(yavtest::readFile(path), "current");
  EXPECT_FALSE(yavtest::fileExists(path + ".yav.tmp"));
}

#ifndef _WIN32
TEST(AtomicWrite, ALinkAtTheTemporaryNameIsNotFollowed) {
  TempDir t;
  const std::string path = t.at("creds.json");
  yavtest::writeFile(t.at("elsewhere"), "untouched");
  ASSERT_EQ(::chmod(t.at("elsewhere").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(t.at("elsewhere").c_str(), (path + ".yav.tmp").c_str()), 0);
  EXPECT_TRUE(yav::atomicfile::write(path, "secret", 0600));
  EXPECT_EQ(yavtest::readFile(t.at("elsewhere")), "untouched");
  EXPECT_EQ(yavtest::fileMode(t.at("elsewhere")), 0644u);
  EXPECT_FALSE(yavtest::fileExists(path));
}
#endif

}  // namespace
