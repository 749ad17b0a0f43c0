// Ctrl+C at a question of the built yav.exe, whose standard input is a pipe
// that stays open so that only the interrupt can end the wait.
//
// Ctrl+C goes to every process on a console, and only a process on that
// console can send it. The test program runs without a console, and its other
// tests start programs on that understanding, so the test starts a copy of
// itself that takes a console of its own, runs yav on it, presses Ctrl+C
// there once the question shows, and reports what yav did.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/win.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using yav::win::narrow;
using yav::win::widen;

// Set for the copy: the question to wait for, and yav's arguments ('|' between).
constexpr const wchar_t* kQuestionVar = L"YAVTEST_CTRLC_QUESTION";
constexpr const wchar_t* kArgsVar = L"YAVTEST_CTRLC_ARGS";

std::string envOf(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  return n > 0 && n < 4096 ? narrow(std::wstring_view(buf, n)) : "";
}

BOOL WINAPI ignoreInterrupt(DWORD) {
  return TRUE;
}

// The copy's whole work. Its report: "status <code>\nms <time from Ctrl+C to
// the end>\n" and then what yav wrote.
int pressCtrlCAtTheQuestion() {
  std::string question = envOf(kQuestionVar);
  std::wstring cmd = L"\"" + widen(yavtest::yavPath()) + L"\"";
  std::string args = envOf(kArgsVar);
  for (std::size_t start = 0; start < args.size();) {
    std::size_t end = std::min(args.find('|', start), args.size());
    cmd += L" \"" + widen(args.substr(start, end - start)) + L"\"";
    start = end + 1;
  }

  if (!AllocConsole()) return 2;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0) || !CreatePipe(&outRead, &outWrite, &sa, 0)) return 3;
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = outWrite;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    return 4;
  }
  CloseHandle(inRead);
  CloseHandle(outWrite);
  // Not before yav has started: ignoring the interrupt would pass to it.
  SetConsoleCtrlHandler(ignoreInterrupt, TRUE);

  std::string out;
  std::mutex outLock;
  std::thread reader([&] {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(outRead, buf, sizeof buf, &got, nullptr) && got > 0) {
      std::lock_guard<std::mutex> hold(outLock);
      out.append(buf, got);
    }
  });
  auto asked = [&] {
    std::lock_guard<std::mutex> hold(outLock);
    return out.find(question) != std::string::npos;
  };
  for (int i = 0; i < 2000 && !asked(); ++i) Sleep(10);
  Sleep(200);  // well into the read by now
  auto sent = std::chrono::steady_clock::now();
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  // A yav that went on waiting is let go with an Enter after a while.
  if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) {
    DWORD done = 0;
    WriteFile(inWrite, "\n", 1, &done, nullptr);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 9);
  }
  auto took = std::chrono::steady_clock::now() - sent;
  reader.join();
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  std::string report =
      "status " + std::to_string(status) + "\nms " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + "\n" +
      out;
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
            &done, nullptr);
  return 0;
}

// In the copy this runs before any test could, and ends the process.
[[maybe_unused]] const bool kIsCopy = [] {
  if (envOf(kQuestionVar).empty()) return false;
  ExitProcess(static_cast<UINT>(pressCtrlCAtTheQuestion()));
}();

const yavtest::Login kA = yavtest::makeLogin("a"), kB = yavtest::makeLogin("b");
const std::string &kCredsA = kA.credentials, &kCredsB = kB.credentials;
const std::string &kAccountA = kA.account, &kAccountB = kB.account;

struct InterruptCase {
  const char* name;
  std::string args;
  std::string question;
  std::string afterAnswer;  // what yav says next, on a line of its own
};

TEST(PromptInterrupt, CtrlCAtAQuestionAnswersNoAtOnce) {
  const std::vector<InterruptCase> cases = {
      {"rm", "rm|a", "Delete profile \"a\"? [y/N] ", "Canceled\n"},
      {"logout", "logout", "Log a@example.com out of Claude Code and delete profile \"a\"? [y/N] ",
       "Canceled\n"},
      {"menu", "", "Choose a number (Enter to quit): ", ""},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    yavtest::TempDir home;
    yavtest::FakeClaude claude(home);
    const std::vector<std::pair<std::string, std::string>> files = {
        {".claude\\.credentials.json", kCredsA},
        {".claude.json", "{\"oauthAccount\":" + kAccountA + "}"},
        {".yavhome\\profiles\\a\\credentials.json", kCredsA},
        {".yavhome\\profiles\\a\\account.json", kAccountA},
        {".yavhome\\profiles\\b\\credentials.json", kCredsB},
        {".yavhome\\profiles\\b\\account.json", kAccountB},
    };
    for (const auto& [rel, text] : files) yavtest::writeFile(home.at(rel), text);

    yavtest::RunOptions opts;
    opts.env = claude.env();
    for (auto& [k, v] : yavtest::homeEnv(home.path())) opts.env[k] = v;
    opts.env["YAV_LANG"] = "en";
    opts.env[narrow(kQuestionVar)] = c.question;
    opts.env[narrow(kArgsVar)] = c.args;
    yavtest::RunResult r = yavtest::runProgram(yavtest::builtProgram("yav_tests"), opts);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::string head = "status 0\nms ";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    EXPECT_LT(std::stol(r.out.substr(head.size())), 500) << r.out;
    EXPECT_NE(r.out.find(c.question + "\n" + c.afterAnswer), std::string::npos) << r.out;
    for (const auto& [rel, text] : files) EXPECT_EQ(yavtest::readFile(home.at(rel)), text) << rel;
    EXPECT_EQ(claude.calls(), "");
  }
}

}  // namespace
