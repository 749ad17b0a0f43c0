// The argument vector read out of what macOS's process table gives: only the
// macOS build asks the system for it, but every build can check the reading.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "claude/process.hpp"

namespace yav::claude {
namespace {

TEST(ClaudeProcessArgs, TakesTheArgumentsBetweenThePathAndTheEnvironment) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    int argc;
    std::string rest;  // what follows the count
    std::vector<std::string> argv;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"node running claude",
       2,
       "/usr/local/bin/node\0\0\0\0node\0/opt/homebrew/bin/claude\0HOME=/Users/u\0"s,
       {"node", "/opt/homebrew/bin/claude"},
       {"HOME=/Users/u"}},
      {"no padding", 1, "/x/claude\0claude\0"s, {"claude"}, {}},
      {"empty arguments after the first", 3, "/bin/sh\0\0sh\0\0-c\0"s, {"sh", "", "-c"}, {}},
      {"cut inside the arguments", 3, "/bin/sh\0sh\0-c"s, {"sh", "-c"}, {}},
      {"no arguments", 0, "/bin/sh\0\0PATH=/bin\0"s, {}, {"PATH=/bin"}},
      {"cut inside the path", 1, "/usr/bin/no"s, {}, {}},
      {"a negative count", -1, "/bin/sh\0sh\0"s, {}, {"sh"}},
      // The system's own strings follow the environment after an empty one.
      {"the environment ends at an empty string",
       1,
       "/x/claude\0claude\0A=1\0CLAUDE_CONFIG_DIR=/c\0\0ptr_munge=\0"s,
       {"claude"},
       {"A=1", "CLAUDE_CONFIG_DIR=/c"}},
  };
  for (const Case& c : cases) {
    std::string raw(sizeof c.argc, '\0');
    std::memcpy(raw.data(), &c.argc, sizeof c.argc);
    EXPECT_EQ(process::procArgs(raw + c.rest), c.argv) << c.name;
    EXPECT_EQ(process::procEnv(raw + c.rest), c.env) << c.name;
  }
  EXPECT_TRUE(process::procArgs("").empty());
  EXPECT_TRUE(process::procArgs("ab").empty());
  EXPECT_TRUE(process::procEnv("ab").empty());
}

}  // namespace
}  // namespace yav::claude
