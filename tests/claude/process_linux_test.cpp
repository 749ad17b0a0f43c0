// The Linux check for a running Claude Code, over folders laid out like /proc.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "claude/process.hpp"
#include "support/support.hpp"

namespace yav::claude {
namespace {

using yavtest::TempDir;
using yavtest::writeFile;

TEST(ClaudeIsRunning, ScansProcessFolders) {
  struct Proc {
    std::string pid;
    std::string comm;     // as the file holds it, line end included
    std::string cmdline;  // NUL-separated
    std::string environ = std::string("HOME=/home/me\0", 14);
    std::string cwd = "/";
  };
  struct Case {
    const char* name;
    std::vector<Proc> procs;
    bool running;
    // Whether it was started for the folder: a session's Claude Code.
    bool startedFor = false;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"claude by comm", {{"10", "bash\n", "bash\0"s}, {"11", "claude\n", "claude\0"s}}, true},
      {"node running the script",
       {{"12", "node\n", "node\0/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js\0"s}},
       true},
      {"only ourselves", {{"99", "claude\n", "/x/claude\0"s}}, false},
      {"not a process folder", {{"self", "claude\n", "claude\0"s}}, false},
      {"unrelated processes",
       {{"1", "init\n", "/sbin/init\0"s}, {"2", "node\n", "node\0a.js\0"s}},
       false},
      {"unreadable process", {{"13", "", ""}}, false},
      // Only a Claude Code on the same login files counts.
      {"another home", {{"14", "claude\n", "claude\0"s, "HOME=/home/you\0"s}}, false},
      {"its own config folder",
       {{"15", "claude\n", "claude\0"s, "HOME=/home/me\0CLAUDE_CONFIG_DIR=/srv/c\0"s}},
       false},
      {"a config folder that is ours",
       {{"16", "claude\n", "claude\0"s, "CLAUDE_CONFIG_DIR=/home/me/.claude\0HOME=/x\0"s}},
       true,
       true},
      {"a relative config folder",
       {{"17", "claude\n", "claude\0"s, "CLAUDE_CONFIG_DIR=me/.claude\0"s, "/home"}},
       true,
       true},
      {"relative to a folder it can't tell",
       {{"21", "claude\n", "claude\0"s, "CLAUDE_CONFIG_DIR=me/.claude\0"s, ""}},
       true},
      {"an empty config folder is none",
       {{"18", "claude\n", "claude\0"s, "CLAUDE_CONFIG_DIR=\0HOME=/home/me/\0"s}},
       true},
      {"no home to tell by", {{"19", "claude\n", "claude\0"s, "PATH=/bin\0"s}}, true},
      {"another user's environment", {{"20", "claude\n", "claude\0"s, ""}}, false},
  };
  for (const Case& c : cases) {
    TempDir root;
    for (const Proc& p : c.procs) {
      yavtest::makeDirs(root.at(p.pid));
      if (!p.comm.empty()) writeFile(root.at(p.pid + "/comm"), p.comm);
      if (!p.cmdline.empty()) writeFile(root.at(p.pid + "/cmdline"), p.cmdline);
      if (!p.environ.empty()) writeFile(root.at(p.pid + "/environ"), p.environ);
      if (!p.cwd.empty()) {
        ASSERT_EQ(::symlink(p.cwd.c_str(), root.at(p.pid + "/cwd").c_str()), 0);
      }
    }
    const std::vector<process::Seen> seen = process::scanProcesses(Context(), root.path(), 99);
    EXPECT_EQ(process::anyUses(seen, "/home/me/.claude"), c.running) << c.name;
    EXPECT_EQ(process::anyStartedFor(seen, "/home/me/.claude"), c.startedFor) << c.name;
  }
  TempDir empty;
  EXPECT_TRUE(process::scanProcesses(Context(), empty.at("missing"), 99).empty());
}

// The same folder reached through a link is the same folder.
TEST(ClaudeIsRunning, KnowsAFolderByWhatItIs) {
  TempDir tmp;
  yavtest::makeDirs(tmp.at("real/.claude"));
  ASSERT_EQ(::symlink(tmp.at("real").c_str(), tmp.at("linked").c_str()), 0);
  const std::vector<std::string> viaLink = {"HOME=" + tmp.at("linked")};
  EXPECT_TRUE(process::usesFolder(viaLink, "/", tmp.at("real/.claude")));
  EXPECT_FALSE(process::usesFolder(viaLink, "/", tmp.at("real")));
  EXPECT_TRUE(
      process::usesFolder({"CLAUDE_CONFIG_DIR=.claude"}, tmp.at("linked"), tmp.at("real/.claude")));
  EXPECT_TRUE(process::anyStartedFor({{{"CLAUDE_CONFIG_DIR=" + tmp.at("linked/.claude")}, "/"}},
                                     tmp.at("real/.claude")));
}

}  // namespace
}  // namespace yav::claude
