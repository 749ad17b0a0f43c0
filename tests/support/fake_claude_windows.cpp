#include <windows.h>

#include "base/win.hpp"
#include "support/fake_claude.hpp"

namespace yavtest {

namespace {

// cmd.exe wants CRLF line ends in a batch file.
const char kBatch[] =
    "@echo off\r\n"
    "set \"d=%FAKE_CLAUDE_DIR%\"\r\n"
    ">>\"%d%\\calls\" echo %*\r\n"
    "if exist \"%d%\\exit\" goto fail\r\n"
    ">>\"%d%\\dirs\" echo [%CLAUDE_CONFIG_DIR%]\r\n"
    "set \"cfg=%CLAUDE_CONFIG_DIR%\"\r\n"
    "if not defined CLAUDE_CONFIG_DIR set \"cfg=%USERPROFILE%\\.claude\"\r\n"
    ":verb\r\n"
    "if \"%1\"==\"refresh\" goto refresh\r\n"
    "if \"%1\"==\"wait\" goto wait\r\n"
    "if \"%1\"==\"next\" goto next\r\n"
    "if \"%1\"==\"exit\" exit /b %2\r\n"
    "if \"%1\"==\"auth\" if \"%2\"==\"login\" goto login\r\n"
    "if \"%1\"==\"auth\" if \"%2\"==\"logout\" goto logout\r\n"
    "exit /b 0\r\n"
    ":refresh\r\n"
    "copy /y \"%d%\\refreshed-%2\" \"%cfg%\\.credentials.json\" >nul\r\n"
    "shift\r\n"
    "shift\r\n"
    "goto verb\r\n"
    ":wait\r\n"
    "type nul >\"%d%\\started-%2\"\r\n"
    ":waiting\r\n"
    "if exist \"%d%\\release-%2\" goto waited\r\n"
    "ping -n 1 -w 20 127.0.0.1 >nul\r\n"
    "goto waiting\r\n"
    ":waited\r\n"
    "shift\r\n"
    "shift\r\n"
    "goto verb\r\n"
    ":next\r\n"
    "\"%YAV_TEST_YAV%\" next >\"%d%\\next-out\" 2>&1\r\n"
    "shift\r\n"
    "goto verb\r\n"
    ":fail\r\n"
    "set /p code=<\"%d%\\exit\"\r\n"
    "exit /b %code%\r\n"
    ":login\r\n"
    "if exist \"%d%\\during-login\" copy /y \"%d%\\during-login\" "
    "\"%USERPROFILE%\\.claude\\.credentials.json\" >nul\r\n"
    "set \"conf=%USERPROFILE%\\.claude.json\"\r\n"
    "if defined CLAUDE_CONFIG_DIR set \"conf=%CLAUDE_CONFIG_DIR%\\.claude.json\"\r\n"
    "if not exist \"%cfg%\" mkdir \"%cfg%\"\r\n"
    "if exist \"%d%\\next-credentials\" copy /y \"%d%\\next-credentials\" "
    "\"%cfg%\\.credentials.json\" >nul\r\n"
    "if exist \"%d%\\next-config\" copy /y \"%d%\\next-config\" \"%conf%\" >nul\r\n"
    "exit /b 0\r\n"
    ":logout\r\n"
    "del /q \"%cfg%\\.credentials.json\" 2>nul\r\n"
    "exit /b 0\r\n";

}  // namespace

FakeClaude::FakeClaude(const TempDir& scratch)
    : binDir_(scratch.at("fakebin")), controlDir_(scratch.at("fakeclaude")) {
  makeDirs(binDir_);
  makeDirs(controlDir_);
  writeFile(binDir_ + "\\claude.cmd", kBatch);
}

// The batch file leaves no mark of its end: runs here are always waited
// for through the pipes they hold.
bool FakeClaude::ended(const std::string&) const {
  return false;
}

std::string pathWith(const std::string& dir) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(L"PATH", buf, 32768);
  std::string rest = (n > 0 && n < 32768) ? yav::win::narrow(std::wstring_view(buf, n)) : "";
  return rest.empty() ? dir : dir + ";" + rest;
}

std::map<std::string, std::string> homeEnv(const std::string& home) {
  return {{"USERPROFILE", home}};
}

}  // namespace yavtest
