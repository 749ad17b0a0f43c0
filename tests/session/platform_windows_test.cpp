// The Windows layer of sessions on real files and processes: settings shared
// by junction and hard link (or copied), the person's shell, and a program
// handed the console with a changed environment.

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <optional>
#include <sstream>
#include <vector>

#include "base/env.hpp"
#include "base/win.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"
#include "session/platform.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::session::detail {
namespace {

// The person's own program, run as a session runs it: its exit status.
Result<int> runHandedOver(const std::string& path, std::vector<std::string> args,
                          std::vector<process::EnvChange> env) {
  auto [outcome, err] = process::run({.program = path,
                                      .args = std::move(args),
                                      .env = std::move(env),
                                      .role = process::Role::HandedOver});
  return {outcome.status, err};
}

using yavtest::readFile;
using yavtest::ScopedEnv;
using yavtest::TempDir;
using yavtest::writeFile;

// The test binary doubles as a child that reports what it was given: with
// kProbe naming a file it writes personsShell()'s answer and then its raw
// environment block, one entry a line, and ends before any test runs. With
// kProbeVia naming a program as well, it is a parent instead: it starts
// that program (without kProbeVia) and waits for it, so that the probe has
// a parent of the name this copy of the test binary was given.
constexpr wchar_t kProbe[] = L"YAV_TEST_SESSION_PROBE";
constexpr wchar_t kProbeVia[] = L"YAV_TEST_SESSION_PROBE_VIA";
constexpr UINT kProbeExit = 42;

void runProbeParent(const std::wstring& child) {
  SetEnvironmentVariableW(kProbeVia, nullptr);
  std::wstring line = L"\"" + child + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(child.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    ExitProcess(1);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  ExitProcess(code);
}

void runProbe(const std::wstring& out) {
  auto [shell, err] = personsShell();
  std::string text = err ? "error " + err.message() : shell;
  text += "\n";
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p != L'\0'; p += std::wcslen(p) + 1) {
    text += win::narrow(p) + "\n";
  }
  FreeEnvironmentStringsW(block);
  writeFile(win::narrow(out), text);
  ExitProcess(kProbeExit);
}

[[maybe_unused]] const bool kIsProbe = [] {
  std::wstring out = win::widen(env::get(win::narrow(kProbe)));
  if (out.empty()) return false;
  std::wstring via = win::widen(env::get(win::narrow(kProbeVia)));
  if (!via.empty()) runProbeParent(via);
  runProbe(out);
  return true;
}();

std::string testBinary() {
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return win::narrow(buf);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string systemCmd() {
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  return win::narrow(std::wstring_view(sys, n)) + "\\cmd.exe";
}

// The substitute name of the junction at path; empty when it is none.
std::string junctionTarget(const std::string& path) {
  HANDLE h = CreateFileW(win::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::vector<char> buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(),
                            static_cast<DWORD>(buf.size()), &got, nullptr);
  CloseHandle(h);
  // tag, data length, reserved, the substitute and print names' offsets and
  // lengths, then the names.
  constexpr std::size_t kHead = 16;
  if (!ok || got < kHead) return "";
  ULONG tag;
  USHORT offset, length;
  std::memcpy(&tag, buf.data(), sizeof tag);
  std::memcpy(&offset, buf.data() + 8, sizeof offset);
  std::memcpy(&length, buf.data() + 10, sizeof length);
  if (tag != IO_REPARSE_TAG_MOUNT_POINT || kHead + offset + length > got) return "";
  std::wstring name(length / 2, L'\0');
  std::memcpy(name.data(), buf.data() + kHead + offset, length);
  return win::narrow(name);
}

bool isReparsePoint(const std::string& path) {
  DWORD attrs = GetFileAttributesW(win::widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

BY_HANDLE_FILE_INFORMATION fileInfo(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE h = CreateFileW(win::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return info;
  GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return info;
}

const char* const kNames[] = {"commands", "th\u01b0 m\u1ee5c"};

// The person's folder with a file and a nested one, and the session folder
// beside it.
class Share : public ::testing::Test {
 protected:
  TempDir tmp_;
  std::string own_ = tmp_.at("own");
  std::string session_ = tmp_.at("session");
  void SetUp() override { yavtest::makeDirs(session_); }
};

TEST_F(Share, AFolderBecomesAJunctionOrElseACopy) {
  for (const std::string name : kNames) {
    const std::string source = own_ + "\\" + name, dest = session_ + "\\" + name;
    writeFile(source + "\\a.md", "one");
    writeFile(source + "\\sub\\b.md", "two");

    auto [made, err] = shareSetting(source, dest, true);
    ASSERT_FALSE(err) << name << ": " << err.message();
    EXPECT_EQ(readFile(dest + "\\a.md"), "one") << name;
    EXPECT_EQ(readFile(dest + "\\sub\\b.md"), "two") << name;
    writeFile(dest + "\\new.md", "three");
    // Wine 8 has no junctions (FSCTL_SET_REPARSE_POINT is not supported);
    // Windows makes one on any local NTFS folder.
    if (!yavtest::underWine()) {
      EXPECT_EQ(made, Shared::Junction) << name;
    }
    if (made == Shared::Junction) {
      EXPECT_EQ(junctionTarget(dest), "\\??\\" + source) << name;
      EXPECT_EQ(readFile(source + "\\new.md"), "three") << name;
      // Not through the junction: the person's folder stays.
      EXPECT_TRUE(RemoveDirectoryW(win::widen(dest).c_str())) << name;
      EXPECT_EQ(readFile(source + "\\a.md"), "one") << name;
    } else {
      EXPECT_EQ(made, Shared::Copy) << name;
      EXPECT_FALSE(isReparsePoint(dest)) << name;
      EXPECT_FALSE(yavtest::fileExists(source + "\\new.md")) << name;
    }
  }
}

TEST_F(Share, AFileBecomesAHardLink) {
  for (const std::string& name : {std::string("settings.json"), std::string(kNames[1]) + ".json"}) {
    const std::string source = own_ + "\\" + name, dest = session_ + "\\" + name;
    writeFile(source, "{}");

    auto [made, err] = shareSetting(source, dest, false);
    ASSERT_FALSE(err) << name << ": " << err.message();
    EXPECT_EQ(made, Shared::HardLink) << name;
    EXPECT_EQ(readFile(dest), "{}") << name;
    BY_HANDLE_FILE_INFORMATION a = fileInfo(source), b = fileInfo(dest);
    EXPECT_EQ(a.nNumberOfLinks, 2u) << name;
    EXPECT_EQ(b.nNumberOfLinks, 2u) << name;
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow) << name;
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh) << name;
    writeFile(source, "{\"theme\":\"dark\"}");
    EXPECT_EQ(readFile(dest), "{\"theme\":\"dark\"}") << name;
  }
}

TEST_F(Share, WhatIsThereAlreadyStays) {
  writeFile(own_ + "\\settings.json", "{}");
  writeFile(own_ + "\\agents\\a.md", "a");
  writeFile(session_ + "\\settings.json", "theirs");
  writeFile(session_ + "\\agents\\b.md", "b");
  for (const char* name : {"settings.json", "agents"}) {
    auto [made, err] =
        shareSetting(own_ + "\\" + name, session_ + "\\" + name, std::string(name) == "agents");
    const PathError* pe = asKind<PathError>(err);
    ASSERT_NE(pe, nullptr) << name << ": " << err.message();
    EXPECT_EQ(pe->path, session_ + "\\" + name) << name;
  }
  EXPECT_EQ(readFile(session_ + "\\settings.json"), "theirs");
  EXPECT_EQ(readFile(session_ + "\\agents\\b.md"), "b");
  EXPECT_FALSE(yavtest::fileExists(session_ + "\\agents\\a.md"));
}

TEST_F(Share, AMissingFolderIsAnErrorAndLeavesNothing) {
  const std::string dest = session_ + "\\skills";
  auto [made, err] = shareSetting(own_ + "\\skills", dest, true);
  // Windows makes a junction that leads nowhere; neither it nor the empty
  // folder of a copy may stay.
  EXPECT_TRUE(isNotExist(err)) << err.message();
  EXPECT_FALSE(yavtest::fileExists(dest));
}

TEST(PersonsShell, ComSpecOrElseTheSystemCmd) {
  // The tests' parent is no PowerShell.
  struct Case {
    std::optional<std::string> comspec;
    std::string shell;
  };
  const Case cases[] = {
      {"C:\\Tools\\my shell.exe", "C:\\Tools\\my shell.exe"},
      {"", systemCmd()},
      {std::nullopt, systemCmd()},
  };
  for (const Case& c : cases) {
    ScopedEnv comspec("ComSpec", c.comspec);
    auto [shell, err] = personsShell();
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(shell, c.shell) << c.comspec.value_or("(unset)");
  }
}

TEST(PersonsShell, PowerShellWhenStartedFromIt) {
  TempDir tmp;
  const std::string out = tmp.at("probe.txt");
  const std::string self = testBinary();
  for (const char* name : {"PwSh.exe", "powershell.exe", "pwsh.com.exe"}) {
    const std::string parent = tmp.at(std::string("ps dir\\") + name);
    yavtest::makeDirs(tmp.at("ps dir"));
    ASSERT_TRUE(CopyFileW(win::widen(self).c_str(), win::widen(parent).c_str(), FALSE)) << name;
    DeleteFileW(win::widen(out).c_str());
    yavtest::RunOptions opts;
    opts.env = {{win::narrow(kProbe), out}, {win::narrow(kProbeVia), self}, {"ComSpec", "x.exe"}};
    yavtest::RunResult r = yavtest::runProgram(parent, opts);
    EXPECT_EQ(r.status, static_cast<int>(kProbeExit)) << name << ": " << r.err;
    std::vector<std::string> got = lines(readFile(out));
    ASSERT_FALSE(got.empty()) << name;
    EXPECT_EQ(got[0], std::string(name) == "pwsh.com.exe" ? "x.exe" : parent) << name;
  }
}

TEST(HandOver, GivesTheExitCode) {
  for (int code : {0, 7, 300}) {
    auto [got, err] = runHandedOver(systemCmd(), {"/d", "/c", "exit " + std::to_string(code)}, {});
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(got, code);
  }
}

TEST(HandOver, TheChildHasTheChangedEnvironment) {
  TempDir tmp;
  const std::string out = tmp.at("probe.txt");
  const std::string config = tmp.at(std::string(kNames[1]) + "\\session");
  ScopedEnv kept("YAV_T_KEPT", "kept");
  ScopedEnv gone("YAV_T_GONE", "gone");
  ScopedEnv renamed("YAV_T_CASE", "old");
  // A drive's current folder, which the system keeps under a hidden name.
  ASSERT_TRUE(SetEnvironmentVariableW(L"=Y:", L"Y:\\dir"));

  auto [code, err] = runHandedOver(testBinary(), {},
                                   {{win::narrow(kProbe), out},
                                    {"CLAUDE_CONFIG_DIR", config},
                                    {"yav_t_gone", "", true},
                                    {"Yav_T_Case", "new"},
                                    {"YAV_T_A", "first"}});
  SetEnvironmentVariableW(L"=Y:", nullptr);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(code, static_cast<int>(kProbeExit));

  std::vector<std::string> got = lines(readFile(out));
  ASSERT_FALSE(got.empty());
  got.erase(got.begin());  // the shell
  std::vector<std::string> ours;
  for (const std::string& e : got) {
    if (upper(e).rfind("YAV_T_", 0) == 0 || e.rfind("CLAUDE_CONFIG_DIR=", 0) == 0) {
      ours.push_back(e);
    }
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"CLAUDE_CONFIG_DIR=" + config, "YAV_T_A=first",
                                            "Yav_T_Case=new", "YAV_T_KEPT=kept"}));
  EXPECT_NE(std::find(got.begin(), got.end(), "=Y:=Y:\\dir"), got.end());
  // Windows looks names up in a block it takes to be sorted, with the
  // hidden entries first; the block Wine gives the tests is not sorted.
  // Wine's loader puts its own few at the end of every new process's block.
  std::vector<std::string> sorted;
  for (const std::string& e : got) {
    std::string name = upper(e.substr(0, e.find('=', 1)));
    bool wines = name.rfind("WINE", 0) == 0 || name == "SYSTEMDRIVE" || name == "SYSTEMROOT";
    if (!yavtest::underWine() || !wines) sorted.push_back(e);
  }
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const std::string &a = sorted[i - 1], &b = sorted[i];
    if (a[0] == '=' || b[0] == '=') {
      EXPECT_TRUE(a[0] == '=') << a << " / " << b;
      continue;
    }
    std::wstring na = win::widen(a.substr(0, a.find('=')));
    std::wstring nb = win::widen(b.substr(0, b.find('=')));
    EXPECT_EQ(CompareStringOrdinal(na.c_str(), -1, nb.c_str(), -1, TRUE), CSTR_LESS_THAN)
        << a << " / " << b;
  }
}

TEST(HandOver, ABatchFileRunsThroughCmd) {
  TempDir tmp;
  const std::string script = tmp.at("bin dir\\claude.cmd"), out = tmp.at("out.txt");
  writeFile(script,
            "@echo off\r\n>\"" + out + "\" echo [%CLAUDE_CONFIG_DIR%] [%1]\r\nexit /b 3\r\n");
  auto [code, err] = runHandedOver(script, {"a b"}, {{"CLAUDE_CONFIG_DIR", "C:\\s\\work"}});
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(code, 3);
  EXPECT_EQ(readFile(out), "[C:\\s\\work] [\"a b\"]\r\n");
}

TEST(HandOver, WhatCannotStartIsAnError) {
  TempDir tmp;
  const std::string bogus = tmp.at("claude.exe"), script = tmp.at("claude.cmd");
  const std::string out = tmp.at("out.txt");
  writeFile(bogus, "not a program");
  writeFile(script, "@echo off\r\n>\"" + out + "\" echo ran\r\n");
  struct Case {
    std::string path;
    std::vector<std::string> args;
  };
  const Case cases[] = {{bogus, {}}, {script, {"50%"}}, {tmp.at("missing.exe"), {}}};
  for (const Case& c : cases) {
    auto [code, err] = runHandedOver(c.path, c.args, {});
    EXPECT_TRUE(err) << c.path;
  }
  const Error failed = runHandedOver(bogus, {}, {}).err;
  const PathError* pe = asKind<PathError>(failed);
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->op, "start");
  EXPECT_EQ(pe->path, bogus);
  EXPECT_FALSE(yavtest::fileExists(out));
}

}  // namespace
}  // namespace yav::session::detail
