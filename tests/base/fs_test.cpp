#include "base/fs.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "atomicfile/links.hpp"
#include "support/support.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/win.hpp"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using yav::fs::PathStyle;
using yavtest::TempDir;

// Lexical rules, both platforms' forms checked on every platform: only the
// separators and the volume names differ.
struct CleanCase {
  // The clean and dir tables share this type: one input and the result wanted from it in each
  // style.
  const char* in;
  const char* posix;
  const char* windows;
};

TEST(FsPaths, CleanFollowsEachPlatformsRules) {
  const CleanCase cases[] = {
      {"", ".", "."},
      {"abc", "abc", "abc"},
      {"a/b/../c", "a/c", "a\\c"},
      {"a//b/./c/", "a/b/c", "a\\b\\c"},
      {"./a/.", "a", "a"},
      {"/../x", "/x", "\\x"},
      {"../../a/..", "../..", "..\\.."},
      {"a/../..", "..", ".."},
      {"a/b/../../..", "..", ".."},
      {"/", "/", "\\"},
      {"//", "/", "\\\\"},  // the start of a UNC name stays
      {"a\\b\\..\\c", "a\\b\\..\\c", "a\\c"},
      {"C:", "C:", "C:."},
      {"C:\\", "C:\\", "C:\\"},
      {"C:/a/../../b", "b", "C:\\b"},
      {"C:x/../y", "y", "C:y"},
      {"C:\\Users\\me\\.claude\\..\\.claude.json", "C:\\Users\\me\\.claude\\..\\.claude.json",
       "C:\\Users\\me\\.claude.json"},
      {"//host/share/x/..", "/host/share", "\\\\host\\share\\"},
      {"\\\\host\\share", "\\\\host\\share", "\\\\host\\share"},
      {"\\\\host\\share\\..\\..", "\\\\host\\share\\..\\..", "\\\\host\\share\\"},
      // A relative path must not become a drive by cleaning.
      {"a/../c:", "c:", ".\\c:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yav::fs::clean(c.in, PathStyle::Posix), c.posix) << "posix: " << c.in;
    EXPECT_EQ(yav::fs::clean(c.in, PathStyle::Windows), c.windows) << "windows: " << c.in;
    EXPECT_EQ(yav::fs::clean(c.in), yavtest::kWindows ? c.windows : c.posix) << "native: " << c.in;
  }
}

struct JoinCase {
  // An initializer_list only refers to its elements. They live as long as the cases table because
  // it is brace-initialised in place; a copy of a case kept longer would dangle.
  std::initializer_list<std::string_view> elems;
  const char* posix;
  const char* windows;
};

TEST(FsPaths, JoinSkipsEmptyElementsAndCleans) {
  const JoinCase cases[] = {
      {{"a", "b"}, "a/b", "a\\b"},
      {{"", "a", "", "b", ""}, "a/b", "a\\b"},
      {{}, "", ""},
      {{"", ""}, "", ""},
      {{"/a/", "../b"}, "/b", "\\b"},
      {{"a", "/b"}, "a/b", "a\\b"},
      {{"/home/u", ".yavhome", "config.json"},
       "/home/u/.yavhome/config.json",
       "\\home\\u\\.yavhome\\config.json"},
      // After a drive's colon no separator: "C:x" is relative to that drive.
      {{"C:", "x"}, "C:/x", "C:x"},
      {{"C:", "\\x"}, "C:/\\x", "C:\\x"},
      // Separate elements never add up to a UNC prefix.
      {{"/", "/host", "share"}, "/host/share", "\\host\\share"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yav::fs::join(c.elems, PathStyle::Posix), c.posix) << c.posix;
    EXPECT_EQ(yav::fs::join(c.elems, PathStyle::Windows), c.windows) << c.windows;
  }
  EXPECT_EQ(yav::fs::join({"a", "b"}), yavtest::kWindows ? "a\\b" : "a/b");
}

TEST(FsPaths, DirDropsTheLastElementAndKeepsTheVolume) {
  const CleanCase cases[] = {
      {"a/b", "a", "a"},
      {"a", ".", "."},
      {"", ".", "."},
      {"/", "/", "\\"},
      {"/a", "/", "\\"},
      {"a/b/", "a/b", "a\\b"},
      {"/x/y/../z", "/x", "\\x"},
      {"C:\\a", ".", "C:\\"},
      {"C:a", ".", "C:."},
      {"\\\\host\\share\\x", ".", "\\\\host\\share\\"},
      {"\\\\host\\share", ".", "\\\\host\\share"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yav::fs::dir(c.in, PathStyle::Posix), c.posix) << "posix: " << c.in;
    EXPECT_EQ(yav::fs::dir(c.in, PathStyle::Windows), c.windows) << "windows: " << c.in;
  }
}

TEST(FsPaths, VolumeNames) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"C:\\x", 2},
      {"c:", 2},
      {"\\x", 0},
      {"x", 0},
      {"\\\\host\\share\\x", 12},
      {"//host/share", 12},
      {"\\\\host", 6},
      {"\\\\?\\C:\\x", 6},
      {"\\\\.\\UNC\\host\\share\\x", 18},
  };
  for (const auto& [path, len] : cases) {
    EXPECT_EQ(yav::fs::volumeNameLen(path, PathStyle::Windows), len) << path;
    EXPECT_EQ(yav::fs::volumeNameLen(path, PathStyle::Posix), 0u) << path;
  }
}

// The system's wording of a missing file, as it follows "op path: ".
std::string missingText() {
#ifdef _WIN32
  // This fits only a missing last element; for a missing folder on the way Windows has a different
  // code, ERROR_PATH_NOT_FOUND.
  return yav::win::errorText(ERROR_FILE_NOT_FOUND);
#else
  return "no such file or directory";
#endif
}

TEST(FsFiles, ReadFileGivesExactBytes) {
  TempDir t;
  // Every byte value, then NULs and mixed line ends: a read in text mode or one that stops at a
  // NUL would change this content.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  binary += std::string(3, '\0') + "\r\n\n";
  std::string large(5 * 1024 * 1024 + 17, 'x');
  // Marks sit 4093 bytes apart and their values move by 77 modulo 251, so a misplaced chunk does
  // not look like its neighbour.
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>(i % 251);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text.json", "{\"a\": 1}\n"},
      {"binary", binary},
      {"large", large},
  };
  for (const auto& [name, content] : cases) {
    yavtest::writeFile(t.at(name), content);
    auto [data, err] = yav::fs::readFile(t.at(name));
    EXPECT_FALSE(err) << name << ": " << err.message();
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes; only the sizes are
    // shown.
    EXPECT_TRUE(data == content) << name << ": " << data.size() << " bytes read of "
                                 << content.size();
  }
}

#ifndef _WIN32
// A /proc file tells no size up front, so the buffer has to grow as it reads.
TEST(FsFiles, ReadFileOfUnknownSizeGrows) {
  // Both reads must see the same text, so the comparison relies on no mount changing between them.
  const std::string path = "/proc/self/mountinfo";
  std::ifstream in(path, std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(expected.size(), 512u) << "too small to make the buffer grow";
  auto [data, err] = yav::fs::readFile(path);
  ASSERT_FALSE(err) << err.message();
  EXPECT_TRUE(data == expected) << data.size() << " bytes read";
}

// A FIFO would make a read wait for a writer, perhaps for ever: it is no
// file, and says so at once.
TEST(FsFiles, AFifoIsRefusedAtOnce) {
  TempDir t;
  const std::string fifo = t.at("pipe");
  // Nothing opens the pipe for writing, so a blocking open would hang this test and not fail it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto [data, err] = yav::fs::readFile(fifo);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "open " + fifo + ": not a regular file");
}
#endif

// A read with a bound reads no more than that: a file its status shows
// larger is refused before a byte is read, one whose size shows only as it
// is read (a /proc file) once it has passed the bound.
TEST(FsFiles, AReadStopsAtItsBound) {
  TempDir t;
  yavtest::writeFile(t.at("small"), std::string(100, 'x'));
  yavtest::writeFile(t.at("mapped"), std::string(2 << 20, 'x'));
  { std::ofstream sparse(t.at("sparse"), std::ios::binary); }
  std::filesystem::resize_file(t.at("sparse"), std::uint64_t{10} << 30);
  struct Case {
    std::string path;
    std::uint64_t most;
    bool whole;
  };
  std::vector<Case> cases = {
      {t.at("small"), 100, true},
      {t.at("small"), 99, false},
      {t.at("mapped"), 2 << 20, true},
      {t.at("mapped"), (2 << 20) - 1, false},
      {t.at("sparse"), std::uint64_t{1} << 31, false},
  };
  if (!yavtest::kWindows) cases.push_back({"/proc/self/mountinfo", 100, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " at most " + std::to_string(c.most));
    const auto start = std::chrono::steady_clock::now();
    auto [bytes, err] = yav::fs::readFileBytes(c.path, c.most);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (c.whole) {
      EXPECT_FALSE(err) << err.message();
      EXPECT_EQ(bytes.view().size(), c.most);
      continue;
    }
    const auto* large = yav::asKind<yav::fs::TooLargeError>(err);
    ASSERT_NE(large, nullptr) << err.message();
    EXPECT_EQ(large->path, c.path);
    EXPECT_EQ(err.message(), c.path + " is larger than " + std::to_string(c.most) + " bytes");
  }
}

TEST(FsFiles, ReadFileErrors) {
  TempDir t;
  yavtest::makeDirs(t.at("folder"));
  {
    std::string p = t.at("missing.json");
    auto [data, err] = yav::fs::readFile(p);
    ASSERT_TRUE(err);
    EXPECT_TRUE(yav::isNotExist(err));
    EXPECT_EQ(err.message(), "open " + p + ": " + missingText());
    // The operation and path can also be had as fields, so a caller need not parse the message.
    const auto* pe = yav::asKind<yav::PathError>(err);
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->op, "open");
    EXPECT_EQ(pe->path, p);
  }
  {
    // A missing folder on the way is "not exist" as well.
    auto [data, err] = yav::fs::readFile(t.at("nofolder/x.json"));
    EXPECT_TRUE(yav::isNotExist(err)) << err.message();
  }
  {
    auto [data, err] = yav::fs::readFile(t.at("folder"));
    EXPECT_TRUE(err);
    EXPECT_FALSE(yav::isNotExist(err)) << err.message();
  }
}

TEST(FsFiles, ReadDirListsNamesSortedWithKinds) {
  TempDir t;
  yavtest::writeFile(t.at("d/b.txt"), "b");
  yavtest::writeFile(t.at("d/a.txt"), "a");
  yavtest::makeDirs(t.at("d/work"));
  yavtest::makeDirs(t.at("d/.hidden"));
  yavtest::writeFile(t.at("d/Z"), "");
  yavtest::makeDirs(t.at("empty"));

  auto [entries, err] = yav::fs::readDir(t.at("d"));
  ASSERT_FALSE(err) << err.message();
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& e : entries) got.emplace_back(e.name, e.isDir);
  // The order is by byte value: "." is 0x2E, "Z" is 0x5A and "a" is 0x61. The whole list is
  // compared, so entries for "." and ".." would fail it.
  const std::vector<std::pair<std::string, bool>> want = {
      {".hidden", true}, {"Z", false}, {"a.txt", false}, {"b.txt", false}, {"work", true}};
  EXPECT_EQ(got, want);

  auto [none, emptyErr] = yav::fs::readDir(t.at("empty"));
  EXPECT_FALSE(emptyErr);
  EXPECT_TRUE(none.empty());

  auto [missing, missingErr] = yav::fs::readDir(t.at("nope"));
  EXPECT_TRUE(yav::isNotExist(missingErr)) << missingErr.message();

  auto [file, fileErr] = yav::fs::readDir(t.at("d/a.txt"));
  EXPECT_TRUE(fileErr);
  EXPECT_FALSE(yav::isNotExist(fileErr));
}

TEST(FsFiles, ExistsAndIsDir) {
  TempDir t;
  yavtest::writeFile(t.at("f"), "x");
  yavtest::makeDirs(t.at("d"));
  EXPECT_TRUE(yav::fs::exists(t.at("f")));
  EXPECT_FALSE(yav::fs::isDir(t.at("f")));
  EXPECT_TRUE(yav::fs::exists(t.at("d")));
  EXPECT_TRUE(yav::fs::isDir(t.at("d")));
  EXPECT_FALSE(yav::fs::exists(t.at("none")));
  EXPECT_FALSE(yav::fs::isDir(t.at("none")));
}

TEST(FsFiles, MkdirAllMakesEveryMissingParent) {
  TempDir t;
  const std::string deep = t.at("a/b/c");
  // An Error is true when something failed, so ASSERT_FALSE here means success. A usual umask such
  // as 022 clears no bit of 0700, which lets the modes below be compared exactly.
  ASSERT_FALSE(yav::fs::mkdirAll(deep, 0700));
  EXPECT_TRUE(yav::fs::isDir(deep));
  if (!yavtest::kWindows) {
    for (const char* rel : {"a", "a/b", "a/b/c"}) {
      EXPECT_EQ(yavtest::fileMode(t.at(rel)), 0700u) << rel;
    }
  }
  // Existing folders are fine, with or without a trailing separator.
  EXPECT_FALSE(yav::fs::mkdirAll(deep, 0700));
  EXPECT_FALSE(yav::fs::mkdirAll(t.at("a/b/"), 0700));
  // Neither x nor y exists yet; the path has to come out as x/z even so.
  EXPECT_FALSE(yav::fs::mkdirAll(t.at("x/./y/../z"), 0700));
  EXPECT_TRUE(yav::fs::isDir(t.at("x/z")));
}

TEST(FsFiles, MkdirAllRefusesAFileInTheWay) {
  TempDir t;
  yavtest::writeFile(t.at("f"), "x");
  yav::Error err = yav::fs::mkdirAll(t.at("f"), 0700);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "mkdir " + t.at("f") + ": not a directory");
  // The file may also stand where a parent is needed. That must fail as well, and the file must
  // keep its content.
  EXPECT_TRUE(yav::fs::mkdirAll(t.at("f/sub"), 0700));
  EXPECT_EQ(yavtest::readFile(t.at("f")), "x");
}

TEST(FsFiles, RenameReplacesAnExistingFile) {
  TempDir t;
  yavtest::writeFile(t.at("new"), "new");
  yavtest::writeFile(t.at("old"), "old");
  ASSERT_FALSE(yav::fs::rename(t.at("new"), t.at("old")));
  EXPECT_EQ(yavtest::readFile(t.at("old")), "new");
  EXPECT_FALSE(yavtest::fileExists(t.at("new")));

  yav::Error err = yav::fs::rename(t.at("gone"), t.at("old"));
  EXPECT_TRUE(yav::isNotExist(err));
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // system's own wording after it open.
  EXPECT_EQ(err.message().rfind("rename " + t.at("gone") + " " + t.at("old") + ": ", 0), 0u)
      << err.message();

  // A folder in the target's place stays.
  yavtest::writeFile(t.at("dir/inside"), "keep");
  EXPECT_TRUE(yav::fs::rename(t.at("old"), t.at("dir")));
  EXPECT_EQ(yavtest::readFile(t.at("dir/inside")), "keep");
  EXPECT_EQ(yavtest::readFile(t.at("old")), "new");
}

TEST(FsFiles, RemoveFileAndRemoveAll) {
  TempDir t;
  yavtest::writeFile(t.at("f"), "x");
  EXPECT_FALSE(yav::fs::removeFile(t.at("f")));
  EXPECT_FALSE(yavtest::fileExists(t.at("f")));
  // Removing a missing file is an error here, whereas removeAll below counts a missing path as
  // done.
  EXPECT_TRUE(yav::isNotExist(yav::fs::removeFile(t.at("f"))));

  yavtest::writeFile(t.at("tree/a/b/c.json"), "c");
  yavtest::writeFile(t.at("tree/a/d"), "d");
  yavtest::makeDirs(t.at("tree/e/f"));
  yavtest::writeFile(t.at("tree/top"), "t");
  yavtest::writeFile(t.at("keep"), "k");
  EXPECT_FALSE(yav::fs::removeAll(t.at("tree")));
  EXPECT_FALSE(yavtest::fileExists(t.at("tree")));
  EXPECT_EQ(yavtest::readFile(t.at("keep")), "k");

  EXPECT_FALSE(yav::fs::removeAll(t.at("tree")));  // missing: nothing to do
  EXPECT_FALSE(yav::fs::removeAll(t.at("no/such/path")));
  EXPECT_FALSE(yav::fs::removeAll(t.at("keep")));  // a single file goes too
  EXPECT_FALSE(yavtest::fileExists(t.at("keep")));
}

#ifndef _WIN32
TEST(FsFiles, RemoveAllTakesLinksNotWhatTheyPointTo) {
  TempDir t;
  yavtest::writeFile(t.at("outside/precious"), "p");
  yavtest::makeDirs(t.at("tree"));
  // If removeAll followed this link, it would delete outside/precious, which lies beyond the tree.
  ASSERT_EQ(::symlink(t.at("outside").c_str(), t.at("tree/link").c_str()), 0);
  EXPECT_FALSE(yav::fs::removeAll(t.at("tree")));
  EXPECT_FALSE(yavtest::fileExists(t.at("tree")));
  EXPECT_EQ(yavtest::readFile(t.at("outside/precious")), "p");

  // readDir reports such a link as no folder, so nothing walks into it.
  ASSERT_EQ(::symlink(t.at("outside").c_str(), t.at("link2").c_str()), 0);
  auto [entries, err] = yav::fs::readDir(t.path());
  ASSERT_FALSE(err);
  for (const auto& e : entries) {
    if (e.name == "link2") {
      EXPECT_FALSE(e.isDir);
    }
  }
}

TEST(FsFiles, ErrorsCarryTheSystemReason) {
  TempDir t;
  yavtest::writeFile(t.at("f"), "x");
  // Since f is a file, the system reports ENOTDIR and not ENOENT, and that must not count as a
  // missing file.
  auto [data, err] = yav::fs::readFile(t.at("f/x"));
  EXPECT_EQ(err.message(), "open " + t.at("f/x") + ": not a directory");
  EXPECT_FALSE(yav::isNotExist(err));
}
#endif

// Inside a folder by identity, through links, and for a place not made yet
// by its nearest parent; a sibling whose name only starts the same is not.
TEST(FsFiles, WithinTellsWhatLiesInsideAFolder) {
  TempDir t;
  yavtest::makeDirs(t.at("data/sessions/w"));
  yavtest::makeDirs(t.at("database"));
  const bool links = yavtest::makeLink(t.at("ln"), t.at("data/sessions/w"));
  struct Case {
    std::string path;
    std::string folder;
    bool inside;
    bool link = false;
  };
  const std::vector<Case> cases = {
      {"data", "data", true},
      {"data/sessions/w", "data", true},
      {"data/sessions/w/later/deeper", "data", true},
      {"database", "data", false},
      {"database/x", "data", false},
      {"", "data", false},
      {"ln", "data", true, true},
      {"ln/later", "data/sessions", true, true},
      {"new/x", "new", true},
      {"newer", "new", false},
  };
  for (const Case& c : cases) {
    if (c.link && !links) continue;
    SCOPED_TRACE(c.path + " in " + c.folder);
    EXPECT_EQ(yav::fs::within(t.at(c.path), t.at(c.folder)), c.inside);
  }
}

}  // namespace
