// The Windows look at running Claude Code processes: a program called
// claude.exe, started with an environment and working folder of the test's
// own, is found with both read back out of its memory.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/fs.hpp"
#include "base/win.hpp"
#include "claude/process.hpp"
#include "support/hold.hpp"
#include "support/support.hpp"

namespace yav::claude {
namespace {

using yavtest::TempDir;

// A copy of the hold program called claude.exe, started in folder cwd with
// nothing in its environment but vars, holding a file until it is ended.
class FakeClaudeExe {
 public:
  FakeClaudeExe(const TempDir& scratch, const std::vector<std::string>& vars,
                const std::string& cwd) {
    const std::string bin = scratch.at("bin");
    yavtest::makeDirs(bin);
    const std::string program = bin + "\\claude.exe";
    if (!CopyFileW(win::widen(yavtest::holdProgram()).c_str(), win::widen(program).c_str(),
                   FALSE)) {
      return;
    }
    const std::string report = scratch.at("report");
    yavtest::writeFile(scratch.at("held"), "");
    std::wstring line = L"\"" + win::widen(program) + L"\" \"" + win::widen(scratch.at("held")) +
                        L"\" 60000 \"" + win::widen(report) + L"\"";
    std::wstring block;
    for (const std::string& v : vars) block += win::widen(v) + L'\0';
    block += L'\0';
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                        win::widen(cwd).c_str(), &si, &pi)) {
      return;
    }
    CloseHandle(pi.hThread);
    process_ = win::Handle(pi.hProcess);
    for (int i = 0; i < 1000 && !yavtest::fileExists(report); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~FakeClaudeExe() {
    if (!process_.valid()) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 10000);
  }
  bool started() const { return process_.valid(); }

 private:
  win::Handle process_;
};

TEST(ClaudeProcessesOnWindows, ReadsEachOnesEnvironmentAndWorkingFolder) {
  TempDir scratch;
  const std::string work = scratch.at("work");
  const std::string folder = scratch.at("work\\sessions\\claude");
  yavtest::makeDirs(folder);
  struct Case {
    const char* name;
    std::string configDir;
    bool startedFor;
  };
  const Case cases[] = {
      {"the folder itself", folder, true},
      {"relative to its working folder", "sessions\\claude", true},
      {"another folder", scratch.at("elsewhere"), false},
      {"no folder of its own", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> vars = {"YAV_TEST_MARK=" + scratch.path(), "LANG=vi"};
    if (!c.configDir.empty()) vars.push_back("CLAUDE_CONFIG_DIR=" + c.configDir);
    FakeClaudeExe claude(scratch, vars, work);
    ASSERT_TRUE(claude.started());
    std::vector<process::Seen> seen = process::claudeProcesses(Context());
    // Only the test's own process is looked at.
    auto ours = std::find_if(seen.begin(), seen.end(), [&](const process::Seen& p) {
      return std::find(p.env.begin(), p.env.end(), vars[0]) != p.env.end();
    });
    ASSERT_NE(ours, seen.end());
    for (const std::string& v : vars) {
      EXPECT_NE(std::find(ours->env.begin(), ours->env.end(), v), ours->env.end()) << v;
    }
    EXPECT_TRUE(fs::sameFile(ours->cwd, work)) << ours->cwd;
    EXPECT_EQ(process::anyStartedFor({*ours}, folder), c.startedFor);
  }
}

}  // namespace
}  // namespace yav::claude
