// The status-line command yav writes into Claude Code's settings, run the
// way Claude Code may run it on Windows: through cmd.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/json.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;

class StatusLineCommand : public yavtest::ClaudeHome {};

std::string cmdExe() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  std::string dir;
  for (UINT i = 0; i < n; ++i) dir += static_cast<char>(buf[i]);
  return dir + "\\cmd.exe";
}

TEST_F(StatusLineCommand, TheWrittenCommandRunsThroughCmd) {
  const Login home1 = makeLogin("home");
  setLive(home1);
  saveProfile(home1);
  RunResult r = yav({"statusline", "--install"});
  ASSERT_EQ(r.status, 0) << r.err;

  auto [settings, err] = yav::json::decodeObject(readFile(home.at(".claude/settings.json")));
  ASSERT_FALSE(err) << err.message();
  auto [statusLine, serr] = yav::json::decodeObject(settings["statusLine"]);
  ASSERT_FALSE(serr) << serr.message();
  const std::string command = yav::json::decodeString(statusLine["command"]).value_or("");
  EXPECT_EQ(command.find('\\'), std::string::npos) << command;

  // A batch file's line is read as cmd.exe reads a command. The input comes
  // from a file, as a program that cmd.exe starts may get a console of its
  // own for standard input.
  const std::string script = home.at("statusline.cmd");
  const std::string input = home.at("input.json");
  yavtest::writeFile(input, "{\"session_id\": \"s\"}\n");
  yavtest::writeFile(script, "@" + command + " < \"" + input + "\"\r\n");
  yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"/d", "/c", script});
  RunResult line = yavtest::runProgram(cmdExe(), opts);
  EXPECT_EQ(line.status, 0) << line.err;
  EXPECT_EQ(line.out, "home \u00b7 Pro\n");
  EXPECT_EQ(line.err, "");
}

}  // namespace
