// Running programs on Windows: the command line as the system's own parser
// reads it back, given input and collected output, and what a child gets of
// ours.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "base/win.hpp"
#include "process/process.hpp"
#include "support/support.hpp"

namespace yav::process {
namespace {

TEST(ProcessCommandLine, ReadsBackThroughTheSystemParser) {
  using Parse = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  ASSERT_NE(shell, nullptr);
  auto parse = reinterpret_cast<Parse>(
      reinterpret_cast<void (*)()>(GetProcAddress(shell, "CommandLineToArgvW")));
  ASSERT_NE(parse, nullptr);

  const std::vector<std::string> args = {"auth",
                                         "",
                                         "IMAGENAME eq claude.exe",
                                         "tab\there",
                                         "C:\\dir\\",
                                         "C:\\a dir\\",
                                         "say \"hi\"",
                                         "a\\\"b",
                                         "a\\\\b",
                                         "\\\\\"",
                                         "\"",
                                         "end\\\\",
                                         "x y\\\\",
                                         "\xc3\xa9 \xe2\x82\xac"};
  std::wstring line = win::widen(windowsCommandLine("C:\\Program Files\\p.exe", args));
  int n = 0;
  LPWSTR* argv = parse(line.c_str(), &n);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(n, static_cast<int>(args.size() + 1));
  EXPECT_EQ(win::narrow(argv[0]), "C:\\Program Files\\p.exe");
  for (std::size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(win::narrow(argv[i + 1]), args[i]) << i;
  }
  LocalFree(argv);
  FreeLibrary(shell);
}

std::string systemCmd() {
  return win::narrow(win::systemDirectory()) + "\\cmd.exe";
}

TEST(ProcessRun, GivenInputAndBothOutputsCollected) {
  // cmd.exe reads a command from its input here; what it writes around it
  // (a banner, a prompt) varies, so only what the command writes is looked
  // for.
  auto [fed, ferr] = run({.program = systemCmd(),
                          .args = {"/d", "/q"},
                          .in = Input::Text,
                          .input = "echo line one\r\n",
                          .out = Output::Collect,
                          .err = Output::Null});
  ASSERT_FALSE(ferr) << ferr.message();
  EXPECT_NE(fed.out.find("line one\r\n"), std::string::npos) << fed.out;

  auto [both, berr] = run({.program = systemCmd(),
                           .args = {"/d", "/c", "echo out& echo oops 1>&2& exit /b 3"},
                           .in = Input::Null,
                           .out = Output::Collect,
                           .err = Output::Collect});
  ASSERT_FALSE(berr) << berr.message();
  EXPECT_EQ(both.out, "out\r\n");
  EXPECT_EQ(both.err.substr(0, 4), "oops");
  EXPECT_EQ(both.status, 3);
  ASSERT_NE(asKind<ExitError>(both.failure), nullptr);
  EXPECT_EQ(asKind<ExitError>(both.failure)->code, 3u);
}

TEST(ProcessRun, AChildGetsNoHandleItIsNotGiven) {
  // An inheritable pipe end of ours that the child is not given: were it
  // inherited, our read would wait for the child's end.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  win::Handle readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0));
  auto [outcome, err] = run({.program = systemCmd(),
                             .args = {"/d", "/c", "ping -n 4 127.0.0.1"},
                             .role = Role::Detached});
  ASSERT_FALSE(err) << err.message();
  writeEnd = win::Handle();
  const auto began = std::chrono::steady_clock::now();
  char c;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(readEnd.get(), &c, 1, &got, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

}  // namespace
}  // namespace yav::process
