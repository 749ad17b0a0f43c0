// Writes through symbolic links: the link stays as it was, and the file it
// leads to takes the new text, the way Claude Code itself writes through a
// dotfile setup's links.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "atomicfile/atomicfile.hpp"
#include "atomicfile/links.hpp"
#include "base/fs.hpp"
#include "support/support.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using yavtest::TempDir;

const char kNoLinks[] =
    "this system made no symbolic link (Windows makes them only in Developer Mode or for an "
    "administrator; Wine 8 reports success and makes none)";

const std::string kNew = std::string("{\"claudeAiOauth\":\0\r\n}", 21);

// Every file in the scratch folders that a write left behind.
std::vector<std::string> leftovers(const TempDir& t) {
  std::vector<std::string> out;
  for (const char* folder : {"home", "dotfiles", "links", "store"}) {
    auto [entries, err] = yav::fs::readDir(t.at(folder));
    for (const auto& e : entries) {
      if (e.name.ends_with(".yav.tmp")) out.push_back(std::string(folder) + "/" + e.name);
    }
  }
  return out;
}

struct Link {
  std::string at;  // relative to the scratch folder
  // '/'-separated; an absolute text is relative to the scratch folder too.
  std::string text;
  bool absolute = false;
};

// The text as it goes into the link.
std::string textOf(const TempDir& t, const Link& l) {
  if (l.absolute) return t.at(l.text);
  std::string text = l.text;
  for (char& c : text) {
    if (c == '/') c = yav::fs::separator();
  }
  return text;
}

enum class Way { Write, StageAndCommit, PiecesAndCommit };
const char* const kWayNames[] = {"Write", "Stage and Commit", "StagePieces and Commit"};

yav::Error writeBy(Way way, const std::string& path) {
  using yav::atomicfile::Emit;
  using yav::atomicfile::Staged;
  if (way == Way::Write) return yav::atomicfile::write(path, kNew, 0600);
  yav::Result<Staged> staged;
  if (way == Way::StageAndCommit) {
    staged = yav::atomicfile::stage(path, kNew, 0600);
  } else {
    staged = yav::atomicfile::stagePieces(path, 0600, [](const Emit& emit) {
      if (yav::Error err = emit(kNew.substr(0, 5))) return err;
      return emit(kNew.substr(5));
    });
  }
  if (staged.err) return staged.err;
  return yav::atomicfile::commit(staged.value);
}

void makeFolders(const TempDir& t) {
  for (const char* folder : {"home", "dotfiles", "links", "store"}) yavtest::makeDirs(t.at(folder));
}

// Lays out the folders, the target's old text and the links; false when the
// system cannot make links.
bool layOut(const TempDir& t, const std::vector<Link>& links, const std::string& target,
            bool targetExists) {
  makeFolders(t);
  if (targetExists) {
    yavtest::writeFile(t.at(target), "the old login");
#ifndef _WIN32
    ::chmod(t.at(target).c_str(), 0644);
#endif
  }
  for (const Link& l : links) {
    if (!yavtest::makeLink(t.at(l.at), textOf(t, l))) return false;
  }
  return true;
}

TEST(AtomicWriteThroughLinks, TheLinkStaysAndTheFileItLeadsToIsReplaced) {
  // home/.claude.json is written; links and target are laid out around it.
  const struct {
    const char* what;
    std::vector<Link> links;
    std::string target;  // the file that must take the text
    bool targetExists;
  } shapes[] = {
      {"an absolute link",
       {{"home/.claude.json", "dotfiles/claude.json", true}},
       "dotfiles/claude.json",
       true},
      {"a relative link into its own folder",
       {{"home/.claude.json", "claude.real.json"}},
       "home/claude.real.json",
       true},
      {"a relative link into another folder",
       {{"home/.claude.json", "../dotfiles/claude.json"}},
       "dotfiles/claude.json",
       true},
      {"a chain of two links across folders",
       {{"home/.claude.json", "../links/claude.json"},
        {"links/claude.json", "dotfiles/claude.json", true}},
       "dotfiles/claude.json",
       true},
      {"a link to a file not there yet",
       {{"home/.claude.json", "../dotfiles/claude.json"}},
       "dotfiles/claude.json",
       false},
  };
  for (Way way : {Way::Write, Way::StageAndCommit, Way::PiecesAndCommit}) {
    for (const auto& shape : shapes) {
      SCOPED_TRACE(std::string(shape.what) + ", by " + kWayNames[static_cast<int>(way)]);
      TempDir t;
      if (!layOut(t, shape.links, shape.target, shape.targetExists)) {
        GTEST_SKIP() << kNoLinks;
      }

      yav::Error err = writeBy(way, t.at("home/.claude.json"));
      ASSERT_FALSE(err) << err.message();
      for (const Link& l : shape.links) {
        EXPECT_EQ(yavtest::linkText(t.at(l.at)), textOf(t, l)) << l.at;
      }
      EXPECT_TRUE(yavtest::readFile(t.at(shape.target)) == kNew);
      EXPECT_TRUE(yavtest::readFile(t.at("home/.claude.json")) == kNew);
      if (yavtest::kHasModes) {
        EXPECT_EQ(yavtest::fileMode(t.at(shape.target)), 0600u);
      }
      EXPECT_EQ(leftovers(t), std::vector<std::string>{});
    }
  }
}

#ifndef _WIN32
// POSIX follows ".." in a link's text from the folder the link really is in.
// Here ~/.claude is itself a link into the dotfiles, so "../store" from the
// credentials link means dotfiles/store; taken by its text from the path
// written, it would be home/store, which exists too.
TEST(AtomicWriteThroughLinks, DotDotCountsFromTheFolderTheLinkIsReallyIn) {
  TempDir t;
  makeFolders(t);
  yavtest::makeDirs(t.at("dotfiles/claude"));
  yavtest::makeDirs(t.at("dotfiles/store"));
  yavtest::writeFile(t.at("dotfiles/store/creds.json"), "the old login");
  ASSERT_TRUE(yavtest::makeLink(t.at("home/.claude"), "../dotfiles/claude"));
  ASSERT_TRUE(yavtest::makeLink(t.at("dotfiles/claude/.credentials.json"), "../store/creds.json"));

  ASSERT_FALSE(yav::atomicfile::write(t.at("home/.claude/.credentials.json"), kNew, 0600));
  EXPECT_TRUE(yavtest::readFile(t.at("dotfiles/store/creds.json")) == kNew);
  EXPECT_EQ(yavtest::linkText(t.at("dotfiles/claude/.credentials.json")), "../store/creds.json");
  EXPECT_FALSE(yavtest::fileExists(t.at("store/creds.json")));
  EXPECT_EQ(yavtest::fileMode(t.at("dotfiles/store/creds.json")), 0600u);
}
#endif

TEST(AtomicWriteThroughLinks, ALoopOfLinksIsAnErrorAndChangesNothing) {
  const struct {
    const char* what;
    std::vector<Link> links;
  } cases[] = {
      {"a link to itself", {{"home/.claude.json", ".claude.json"}}},
      {"two links to each other",
       {{"home/.claude.json", "../dotfiles/claude.json"},
        {"dotfiles/claude.json", "../home/.claude.json"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    if (!layOut(t, c.links, "", false)) GTEST_SKIP() << kNoLinks;
    for (Way way : {Way::Write, Way::StageAndCommit}) {
      yav::Error err = writeBy(way, t.at("home/.claude.json"));
      ASSERT_TRUE(err);
      EXPECT_NE(err.message().find("too many levels of symbolic links"), std::string::npos)
          << err.message();
    }
    for (const Link& l : c.links) {
      EXPECT_EQ(yavtest::linkText(t.at(l.at)), textOf(t, l)) << l.at;
    }
    auto [home, herr] = yav::fs::readDir(t.at("home"));
    auto [dotfiles, derr] = yav::fs::readDir(t.at("dotfiles"));
    EXPECT_EQ(home.size() + dotfiles.size(), c.links.size());
  }
}

// A stage that is not to be committed is deleted from beside the file the
// link leads to, and a stage that fails leaves the link and that file as
// they were.
TEST(AtomicWriteThroughLinks, DiscardingAStageLeavesNoTemporaryFileInEitherFolder) {
  TempDir t;
  const Link link = {"home/.claude.json", "../dotfiles/claude.json"};
  if (!layOut(t, {link}, "dotfiles/claude.json", true)) {
    GTEST_SKIP() << kNoLinks;
  }
  auto [staged, err] = yav::atomicfile::stage(t.at("home/.claude.json"), kNew, 0600);
  ASSERT_FALSE(err) << err.message();
  // Beside the target, so that the rename stays in one folder (and one file
  // system), and Discard finds it there.
  EXPECT_EQ(leftovers(t), std::vector<std::string>{"dotfiles/claude.json.yav.tmp"});
  yav::atomicfile::discard(staged);
  EXPECT_EQ(leftovers(t), std::vector<std::string>{});

  const yav::Error bad = yav::newError("bad member");
  auto produce = [&](const yav::atomicfile::Emit& emit) {
    if (yav::Error werr = emit("half a text")) return werr;
    return bad;
  };
  auto [failed, ferr] = yav::atomicfile::stagePieces(t.at("home/.claude.json"), 0600, produce);
  EXPECT_TRUE(yav::isError(ferr, bad)) << ferr.message();
  EXPECT_EQ(yavtest::linkText(t.at("home/.claude.json")), textOf(t, link));
  EXPECT_EQ(yavtest::readFile(t.at("dotfiles/claude.json")), "the old login");
  EXPECT_FALSE(yavtest::fileExists(t.at("home/.claude.json.yav.tmp")));
}

}  // namespace
