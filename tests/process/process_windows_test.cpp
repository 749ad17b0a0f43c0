// The Windows command line as the system's own parser reads it back.

#include <gtest/gtest.h>
#include <windows.h>

#include "base/win.hpp"
#include "process/process.hpp"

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

}  // namespace
}  // namespace yav::process
