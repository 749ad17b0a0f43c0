// The pure pieces both process layers are built from: the Windows command
// line and the rules for batch files.

#include <gtest/gtest.h>

#include "process/process.hpp"

namespace yav::process {
namespace {

TEST(ProcessCommandLine, QuotesByTheRuntimeParserRules) {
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
    EXPECT_EQ(quoteWindowsArg(c.arg), c.quoted) << c.arg;
  }
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\tasklist.exe",
                               {"/FI", "IMAGENAME eq claude.exe", "/FO", "CSV", "/NH"}),
            "\"C:\\Program Files\\tasklist.exe\" /FI \"IMAGENAME eq claude.exe\" /FO CSV /NH");
}

TEST(ProcessBatchFile, RecognisedByExtensionInAnyCase) {
  EXPECT_TRUE(isBatchFile("C:\\npm\\claude.cmd"));
  EXPECT_TRUE(isBatchFile("C:\\npm\\CLAUDE.BAT"));
  EXPECT_TRUE(isBatchFile("x.Cmd"));
  EXPECT_FALSE(isBatchFile("C:\\npm\\claude.exe"));
  EXPECT_FALSE(isBatchFile("C:\\npm\\claude.cmd.exe"));
  EXPECT_FALSE(isBatchFile("cmd"));
}

TEST(ProcessBatchFile, RefuseWhatCmdWouldInterpret) {
  const std::string script = "C:\\Users\\me\\AppData\\Roaming\\npm\\claude.cmd";
  EXPECT_FALSE(checkBatchArgs(script, {"auth", "login", "--email", "a.b+c@x-y.co"}));
  EXPECT_FALSE(checkBatchArgs("C:\\Program Files (x86)\\a&b\\claude.cmd", {"x y"}));

  for (const std::string& bad : std::vector<std::string>{
           "a%b@x.co", "%USERPROFILE%", "a^b", "a&b", "a|b", "a<b", "a>b", "a\"b", "a!b", "a(b",
           "a)b", "a\rb", "a\nb", std::string("a\0b", 3)}) {
    Error err = checkBatchArgs(script, {"auth", "login", "--email", bad});
    ASSERT_TRUE(err) << bad;
    EXPECT_NE(err.message().find("cmd.exe would interpret"), std::string::npos) << err.message();
    EXPECT_NE(err.message().find(script), std::string::npos) << err.message();
  }
  EXPECT_EQ(
      checkBatchArgs(script, {"--email", "a%b@x.co"}).message(),
      "cmd.exe would interpret the '%' in the argument \"a%b@x.co\"; refusing to run " + script);

  Error path = checkBatchArgs("C:\\odd%dir%\\claude.cmd", {"auth"});
  ASSERT_TRUE(path);
  EXPECT_EQ(path.message(),
            "cmd.exe would interpret the '%' in the path C:\\odd%dir%\\claude.cmd; refusing to "
            "run it");
}

TEST(ProcessBatchFile, RunThroughCmdWithTheLineInOnePairOfQuotes) {
  EXPECT_EQ(batchCommandLine("C:\\Windows\\system32\\cmd.exe", "C:\\Users\\A B\\npm\\claude.cmd",
                             {"auth", "login", "--email", "a@b.co", "", "x y"}),
            "\"C:\\Windows\\system32\\cmd.exe\" /d /e:ON /v:OFF /s /c "
            "\"\"C:\\Users\\A B\\npm\\claude.cmd\" auth login --email a@b.co \"\" \"x y\"\"");
}

}  // namespace
}  // namespace yav::process
