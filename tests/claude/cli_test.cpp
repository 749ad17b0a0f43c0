// The platform-independent half of running claude: the address check, the
// error texts, and the pure pieces both process layers are built from.

#include <gtest/gtest.h>

#include "claude/cli.hpp"
#include "claude/process.hpp"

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
  Error cause = makeError<process::ExitError>(1);
  Error err = wrap("logging out",
                   makeError<CommandError>(std::vector<std::string>{"auth", "logout"}, cause));
  const CommandError* ce = asKind<CommandError>(err);
  ASSERT_NE(ce, nullptr);
  EXPECT_EQ(ce->message(), "'claude auth logout' failed: exit status 1");
  EXPECT_TRUE(isError(err, cause));
  const process::ExitError* exit = asKind<process::ExitError>(err);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->code, 1u);

  Error interrupted = makeError<CommandError>(
      std::vector<std::string>{"auth", "login", "--email", "a@b.co"}, process::ErrInterrupted);
  EXPECT_EQ(interrupted.message(), "'claude auth login --email a@b.co' failed: interrupted");
  EXPECT_TRUE(isError(interrupted, process::ErrInterrupted));
}

TEST(ClaudeLogin, RefusesAnInvalidAddressBeforeLookingForClaude) {
  Error err = authLogin(Context(), "not an address");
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

TEST(ClaudeCommandLine, QuotesByTheRuntimeParserRules) {
  struct Case {
    const char* arg;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "plain"},
      {"IMAGENAME eq claude.exe", "\"IMAGENAME eq claude.exe\""},
      {"tab\there", "\"tab\there\""},
      {"C:\\dir\\", "C:\\dir\\"},            // no quotes around: backslashes stay
      {"C:\\a dir\\", "\"C:\\a dir\\\\\""},  // before the closing quote: doubled
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "a\\\\\\\"b"},
      {"a\\\\b", "a\\\\b"},
      {"%PATH%&x", "%PATH%&x"},  // the runtime parser gives these no meaning
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process::quoteWindowsArg(c.arg), c.quoted) << c.arg;
  }
  EXPECT_EQ(process::windowsCommandLine("C:\\Program Files\\tasklist.exe",
                                        {"/FI", "IMAGENAME eq claude.exe", "/FO", "CSV", "/NH"}),
            "\"C:\\Program Files\\tasklist.exe\" /FI \"IMAGENAME eq claude.exe\" /FO CSV /NH");
}

TEST(ClaudeBatchFile, RecognisedByExtensionInAnyCase) {
  EXPECT_TRUE(process::isBatchFile("C:\\npm\\claude.cmd"));
  EXPECT_TRUE(process::isBatchFile("C:\\npm\\CLAUDE.BAT"));
  EXPECT_TRUE(process::isBatchFile("x.Cmd"));
  EXPECT_FALSE(process::isBatchFile("C:\\npm\\claude.exe"));
  EXPECT_FALSE(process::isBatchFile("C:\\npm\\claude.cmd.exe"));
  EXPECT_FALSE(process::isBatchFile("cmd"));
}

TEST(ClaudeBatchFile, RefuseWhatCmdWouldInterpret) {
  const std::string script = "C:\\Users\\me\\AppData\\Roaming\\npm\\claude.cmd";
  EXPECT_FALSE(process::checkBatchArgs(script, {"auth", "login", "--email", "a.b+c@x-y.co"}));
  EXPECT_FALSE(process::checkBatchArgs("C:\\Program Files (x86)\\a&b\\claude.cmd", {"x y"}));

  for (const std::string& bad : std::vector<std::string>{
           "a%b@x.co", "%USERPROFILE%", "a^b", "a&b", "a|b", "a<b", "a>b", "a\"b", "a!b", "a(b",
           "a)b", "a\rb", "a\nb", std::string("a\0b", 3)}) {
    Error err = process::checkBatchArgs(script, {"auth", "login", "--email", bad});
    ASSERT_TRUE(err) << bad;
    EXPECT_NE(err.message().find("cmd.exe would interpret"), std::string::npos) << err.message();
    EXPECT_NE(err.message().find(script), std::string::npos) << err.message();
  }
  EXPECT_EQ(
      process::checkBatchArgs(script, {"--email", "a%b@x.co"}).message(),
      "cmd.exe would interpret the '%' in the argument \"a%b@x.co\"; refusing to run " + script);

  Error path = process::checkBatchArgs("C:\\odd%dir%\\claude.cmd", {"auth"});
  ASSERT_TRUE(path);
  EXPECT_EQ(path.message(),
            "cmd.exe would interpret the '%' in the path C:\\odd%dir%\\claude.cmd; refusing to "
            "run it");
}

TEST(ClaudeBatchFile, RunThroughCmdWithTheLineInOnePairOfQuotes) {
  EXPECT_EQ(
      process::batchCommandLine("C:\\Windows\\system32\\cmd.exe", "C:\\Users\\A B\\npm\\claude.cmd",
                                {"auth", "login", "--email", "a@b.co", "", "x y"}),
      "\"C:\\Windows\\system32\\cmd.exe\" /d /e:ON /v:OFF /s /c "
      "\"\"C:\\Users\\A B\\npm\\claude.cmd\" auth login --email a@b.co \"\" \"x y\"\"");
}

}  // namespace
}  // namespace yav::claude
