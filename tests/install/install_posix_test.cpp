#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "install/install.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::install {
namespace {

using yavtest::fileExists;
using yavtest::fileMode;
using yavtest::makeDirs;
using yavtest::readFile;
using yavtest::ScopedEnv;
using yavtest::TempDir;
using yavtest::writeFile;

ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A scratch home with the variables the installer reads pointing into it.
class InstallPosix : public ::testing::Test {
 protected:
  TempDir scratch;
  std::string home = scratch.at("home");
  std::string bin = home + "/.local/bin";
  std::string target = bin + "/yav";
  ScopedEnv homeVar{"HOME", home};
  ScopedEnv pathVar{"PATH", "/usr/bin:/bin"};

  void SetUp() override { makeDirs(home); }
};

TEST_F(InstallPosix, SamePathCleansButCountsLetterCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"/h/.local/bin/yav", "/h/.local/bin/yav", true},
      {"/h//.local/./bin/../bin/yav", "/h/.local/bin/yav", true},
      {"/h/.local/bin/", "/h/.local/bin", true},
      {"/H/.local/bin/yav", "/h/.local/bin/yav", false},
      {"/h/.local/bin/yav.old", "/h/.local/bin/yav", false},
  };
  for (const auto& c : cases) EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST_F(InstallPosix, OnPathComparesCleanedEntriesOfPath) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/usr/bin:" + bin, true},
      {bin + "/:/usr/bin", true},
      {"/usr/bin::" + home + "/.local/./bin", true},
      {"/usr/bin:" + home + "/.local", false},
      {"/usr/bin:" + home + "/.LOCAL/bin", false},
      {"", false},
  };
  for (const auto& [path, want] : cases) {
    ScopedEnv p("PATH", path);
    EXPECT_EQ(onPath(bin), want) << "PATH=" << path;
  }
}

TEST_F(InstallPosix, UninstallRemovesOnlyOurFiles) {
  makeDirs(bin);
  writeFile(bin + "/other-tool", "keep me");
  writeFile(target, "installed");
  writeFile(target + ".old", "left over");
  writeFile(home + "/.yavhome/profiles/work/credentials.json", "{}");

  ASSERT_FALSE(uninstall());
  EXPECT_FALSE(fileExists(target));
  EXPECT_FALSE(fileExists(target + ".old"));
  EXPECT_EQ(readFile(bin + "/other-tool"), "keep me");
  EXPECT_TRUE(fileExists(home + "/.yavhome/profiles/work/credentials.json"));

  // Nothing left to remove is no failure, and the folder still stays.
  Error again = uninstall();
  EXPECT_FALSE(again) << again.message();
  EXPECT_EQ(readFile(bin + "/other-tool"), "keep me");
}

TEST_F(InstallPosix, UninstallReportsAFileItCannotRemove) {
  // A folder under the program's name cannot be removed as a file.
  makeDirs(target + "/inside");
  Error err = uninstall();
  EXPECT_TRUE(err);
  EXPECT_TRUE(fileExists(target + "/inside"));
}

TEST_F(InstallPosix, UnknownHomeFailsEveryOperation) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv h("HOME", value);
    auto [res, err] = install();
    EXPECT_EQ(err.message(), "$HOME is not defined");
    EXPECT_TRUE(res.dir.empty() && res.exe.empty());
    EXPECT_EQ(uninstall().message(), "$HOME is not defined");
    EXPECT_FALSE(isInstalled());
  }
}

TEST_F(InstallPosix, CopyExeKeepsThePreviousCopyWhenItCannotGoOn) {
  std::string src = scratch.at("new");
  writeFile(src, "new version");
  makeDirs(bin);

  // The previous copy cannot be moved aside (a non-empty folder holds the
  // old name), so nothing is written.
  writeFile(target, "previous");
  makeDirs(target + ".old/x");
  EXPECT_TRUE(copyExe(src, target));
  EXPECT_EQ(readFile(target), "previous");

  // The new copy cannot be written (a folder holds the temporary name): the
  // target is gone and the previous copy waits under the old name.
  ASSERT_FALSE(fs::removeAll(target + ".old"));
  makeDirs(target + ".yav.tmp/x");
  EXPECT_TRUE(copyExe(src, target));
  EXPECT_FALSE(fileExists(target));
  EXPECT_EQ(readFile(target + ".old"), "previous");

  // A source that cannot be read changes nothing.
  Error err = copyExe(scratch.at("missing"), target);
  EXPECT_TRUE(isNotExist(err)) << err.message();
  EXPECT_EQ(readFile(target + ".old"), "previous");
}

// The real program (Install copies whatever program runs it).
class InstallPosixBinary : public InstallPosix {
 protected:
  yavtest::RunResult run(const std::string& program, const std::vector<std::string>& args,
                         const std::string& path = "/usr/bin:/bin", const std::string& input = "") {
    yavtest::RunOptions o;
    o.args = args;
    o.env = {{"HOME", home}, {"PATH", path}, {"YAV_LANG", "en"}};
    o.input = input;
    return yavtest::runProgram(program, o);
  }
  static bool has(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
  }
};

TEST_F(InstallPosixBinary, InstallCopiesAndUpdatesTheProgram) {
  const std::string hint = "  Add " + bin + " to your PATH to run yav from any terminal";
  auto r = run(yavtest::yavPath(), {"install"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "  Installed " + target)) << r.out;
  EXPECT_TRUE(has(r.out, hint)) << r.out;
  EXPECT_EQ(readFile(target), readFile(yavtest::yavPath()));
  EXPECT_EQ(fileMode(target), 0755u);
  EXPECT_EQ(fileMode(bin), 0750u);
  EXPECT_FALSE(fileExists(target + ".old"));
  EXPECT_FALSE(fileExists(target + ".yav.tmp"));

  // An update over an older copy, in a folder the user owns and set up.
  ASSERT_EQ(::chmod(bin.c_str(), 0700), 0);
  writeFile(bin + "/other-tool", "keep me");
  writeFile(target, "older version");
  writeFile(target + ".old", "left over from a failed update");
  r = run(yavtest::yavPath(), {"install"}, "/usr/bin:" + bin + "/");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(r.out, hint)) << "the folder is on PATH: " << r.out;
  EXPECT_EQ(readFile(target), readFile(yavtest::yavPath()));
  EXPECT_EQ(fileMode(target), 0755u);
  EXPECT_FALSE(fileExists(target + ".old"));
  EXPECT_EQ(fileMode(bin), 0700u) << "an existing folder keeps its mode";
  EXPECT_EQ(readFile(bin + "/other-tool"), "keep me");
}

TEST_F(InstallPosixBinary, InstalledCopyReachedThroughALinkKnowsItself) {
  ASSERT_EQ(run(yavtest::yavPath(), {"install"}).status, 0);

  // Run through a link elsewhere, the installed program does not copy itself
  // over itself: the file stays the very same file.
  std::string link = scratch.at("elsewhere/yav");
  makeDirs(scratch.at("elsewhere"));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ino_t before = inode(target);
  auto r = run(link, {"install"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(inode(target), before);

  // A copy that is not the installed file replaces it.
  ASSERT_EQ(run(yavtest::yavPath(), {"install"}).status, 0);
  EXPECT_NE(inode(target), before);
}

TEST_F(InstallPosixBinary, InstalledCopyUninstallsItselfAtOnce) {
  makeDirs(bin);
  writeFile(bin + "/other-tool", "keep me");
  ASSERT_EQ(run(yavtest::yavPath(), {"install"}).status, 0);

  auto r = run(target, {"uninstall"}, "/usr/bin:/bin", "y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fileExists(target));
  EXPECT_EQ(readFile(bin + "/other-tool"), "keep me");
}

}  // namespace
}  // namespace yav::install
