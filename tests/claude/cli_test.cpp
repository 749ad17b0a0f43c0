// The platform-independent half of running claude: the address check, the
// error texts, and recognising Claude Code's processes.

#include <gtest/gtest.h>

#include "claude/cli.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude {
namespace {

TEST(ClaudeEmail, WholeTextMatchesThePattern) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"a@b.co", true},
      {"first.last@example.com", true},
      {"a.b%c+d_e-f@ex-ample.co", true},
      {"A9@SUB.EXAMPLE.ORG", true},
      {"a@b..co", true},  // the part before the last dot may itself end in a dot
      {"a@1.2.3.info", true},
      {"a@-.co", true},
      {"", false},
      {"ab.co", false},
      {"@b.co", false},
      {"a@", false},
      {"a@b", false},
      {"a@co", false},
      {"a@.co", false},  // nothing before the dot
      {"a@b.c", false},
      {"a@b.c0", false},
      {"a@b.co1", false},
      {"a@b.co.", false},
      {"a@b.c-o", false},
      {"a@b@c.co", false},
      {" a@b.co", false},
      {"a@b.co ", false},
      {"a @b.co", false},
      {"a@b.co\n", false},
      {"a!@b.co", false},
      {"a@b_c.co", false},
      {"a@b%c.co", false},
      {"\xc3\xa9@b.co", false},
      {"a@b.\xc3\xa9\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidEmail(c.text), c.valid) << '"' << c.text << '"';
  }
}

TEST(ClaudeCommandError, TextJoinsArgumentsAndUnwrapsToItsCause) {
  Error cause = makeError<yav::process::ExitError>(1);
  Error err = wrap("logging out",
                   makeError<CommandError>(std::vector<std::string>{"auth", "logout"}, cause));
  const CommandError* ce = asKind<CommandError>(err);
  ASSERT_NE(ce, nullptr);
  EXPECT_EQ(ce->message(), "'claude auth logout' failed: exit status 1");
  EXPECT_TRUE(isError(err, cause));
  const yav::process::ExitError* exit = asKind<yav::process::ExitError>(err);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->code, 1u);

  Error interrupted = makeError<CommandError>(
      std::vector<std::string>{"auth", "login", "--email", "a@b.co"}, yav::process::ErrInterrupted);
  EXPECT_EQ(interrupted.message(), "'claude auth login --email a@b.co' failed: interrupted");
  EXPECT_TRUE(isError(interrupted, yav::process::ErrInterrupted));
}

TEST(ClaudeLogin, RefusesAnInvalidAddressBeforeLookingForClaude) {
  Error err = authLogin(Context(), "not an address", "");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "invalid email \"not an address\"");
  EXPECT_FALSE(isError(err, ErrCLINotFound));
  EXPECT_EQ(asKind<CommandError>(err), nullptr);
}

TEST(ClaudeProcessMatch, NamesAndNodeScripts) {
  using Argv = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* comm;
    Argv argv;
    bool claude;
  };
  const Case cases[] = {
      {"comm", "claude", {"whatever"}, true},
      {"argv0 path", "sh", {"/home/u/.local/bin/claude", "auth"}, true},
      {"bare argv0", "x", {"claude"}, true},
      {"node with the npm link", "node", {"node", "/usr/local/bin/claude", "--resume"}, true},
      {"node with the script",
       "node",
       {"/usr/bin/node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"},
       true},
      {"nodejs by argv0", "MainThread", {"/usr/bin/nodejs", "/opt/bin/claude"}, true},
      {"node running something else", "node", {"node", "/srv/app/server.js"}, false},
      {"node with a look-alike", "node", {"node", "/x/claude-helper", "/x/claude.js"}, false},
      {"claude as a plain argument", "vim", {"vim", "/home/u/claude"}, false},
      {"longer name", "claude-desktop", {"/opt/claude-desktop"}, false},
      {"nothing known", "", {}, false},
      {"node without arguments", "node", {"node"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process::looksLikeClaude(c.comm, c.argv), c.claude) << c.name;
  }
}

}  // namespace
}  // namespace yav::claude
