// Ctrl+C at a question of the built binary, whose standard input stays open
// so that only the interrupt can end the wait.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;

const yavtest::Login kA = yavtest::makeLogin("a"), kB = yavtest::makeLogin("b");
const std::string &kCredsA = kA.credentials, &kCredsB = kB.credentials;
const std::string &kAccountA = kA.account, &kAccountB = kB.account;

// Every file of Claude Code's login and of the saved profiles, by path.
std::map<std::string, std::string> loginFiles(const yavtest::TempDir& home) {
  std::map<std::string, std::string> files;
  for (const std::string rel : {".claude/.credentials.json", ".claude.json"}) {
    if (yavtest::fileExists(home.at(rel))) files[rel] = yavtest::readFile(home.at(rel));
  }
  std::error_code ec;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(home.at(".yavhome/profiles"), ec)) {
    if (e.is_regular_file()) files[e.path().string()] = yavtest::readFile(e.path().string());
  }
  return files;
}

struct InterruptCase {
  const char* name;
  std::vector<std::string> args;
  bool liveSaved;           // whether the logged-in account A has a profile
  std::string question;     // as yav writes it
  std::string afterAnswer;  // what yav says next, on a line of its own
};

// The question waits on a pipe that never ends, so an interrupt that left the
// read waiting would keep yav there until the test gives up. It must end the
// question at once as a "no": nothing changes, and yav goes on and exits as
// it does for that answer.
TEST(PromptInterrupt, CtrlCAtAQuestionAnswersNoAtOnce) {
  const std::vector<InterruptCase> cases = {
      {"rm", {"rm", "a"}, true, "Delete profile \"a\"? [y/N] ", "Canceled\n"},
      {"logout",
       {"logout"},
       true,
       "Log a@example.com out of Claude Code and delete profile \"a\"? [y/N] ",
       "Canceled\n"},
      {"menu", {}, true, "Choose a number (Enter to quit): ", ""},
      // Enter alone would save the account here; Ctrl+C must not.
      {"install's offer",
       {"install"},
       false,
       "Save the account you are logged in with (a@example.com) now? [Y/n] ",
       "\nNext steps:\n"},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    yavtest::TempDir home;
    yavtest::FakeClaude claude(home);
    yavtest::writeFile(home.at(".claude/.credentials.json"), kCredsA);
    yavtest::writeFile(home.at(".claude.json"), "{\"oauthAccount\":" + kAccountA + "}");
    if (c.liveSaved) {
      yavtest::writeFile(home.at(".yavhome/profiles/a/credentials.json"), kCredsA);
      yavtest::writeFile(home.at(".yavhome/profiles/a/account.json"), kAccountA);
    }
    yavtest::writeFile(home.at(".yavhome/profiles/b/credentials.json"), kCredsB);
    yavtest::writeFile(home.at(".yavhome/profiles/b/account.json"), kAccountB);
    const auto before = loginFiles(home);

    // The test keeps a writer of the pipe open, so yav never sees its end.
    const std::string input = home.at("input");
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    int keepOpen = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keepOpen, 0);
    const std::string pidFile = home.at("yav.pid"), output = home.at("out.txt");

    yavtest::RunOptions opts;
    opts.env = claude.env();
    for (auto& [k, v] : yavtest::homeEnv(home.path())) opts.env[k] = v;
    opts.env["YAV_LANG"] = "en";
    opts.args = {"-c",
                 "echo $$ > \"$1\"; y=$2; i=$3; o=$4; shift 4; exec \"$y\" \"$@\" <\"$i\" >\"$o\"",
                 "sh",
                 pidFile,
                 yavtest::yavPath(),
                 input,
                 output};
    opts.args.insert(opts.args.end(), c.args.begin(), c.args.end());
    yavtest::Background yav("/bin/sh", opts);

    bool asked = false;
    for (auto end = std::chrono::steady_clock::now() + 20s;
         !asked && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
      asked = yavtest::readFile(output).find(c.question) != std::string::npos;
    }
    // Well into the read by now.
    std::this_thread::sleep_for(100ms);
    pid_t pid = static_cast<pid_t>(std::stol("0" + yavtest::readFile(pidFile)));
    if (asked && pid > 0) ::kill(pid, SIGINT);
    auto sent = std::chrono::steady_clock::now();
    // A yav that went on waiting would hold the test up until the runner's
    // timeout; an Enter of ours ends its wait after a while instead.
    std::atomic<bool> ended{false};
    std::thread unblock([&] {
      for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
      if (!ended) (void)!::write(keepOpen, "\n", 1);
    });
    const yavtest::RunResult& r = yav.wait();
    auto took = std::chrono::steady_clock::now() - sent;
    ended = true;
    unblock.join();
    ::close(keepOpen);

    ASSERT_TRUE(asked) << yavtest::readFile(output) << r.err;
    EXPECT_LT(took, 500ms);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string out = yavtest::readFile(output);
    EXPECT_NE(out.find(c.question + "\n" + c.afterAnswer), std::string::npos) << out;
    EXPECT_EQ(loginFiles(home), before);
    EXPECT_EQ(claude.calls(), "");
  }
}

}  // namespace
