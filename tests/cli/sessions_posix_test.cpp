// Sessions whose yav is killed or told to end: the account's tokens reach
// its profile all the same, at once or with the next yav command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "support/claude_home.hpp"

namespace {

using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;

class SessionSignals : public yavtest::ClaudeHome {
 protected:
  Login mine = makeLogin("home");
  Login work = makeLogin("work");
  Login work2 = makeLogin("work", 2);

  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    saveProfile(mine);
    saveProfile(work);
    claude.refreshGives("work2", work2.credentials);
  }

  std::string sessionCredentials() const {
    return home.at(".yavhome/sessions/work/.credentials.json");
  }

  // Starts yav with args in a process group of its own, as a terminal's job.
  pid_t start(const std::vector<std::string>& args) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    std::vector<std::string> text = {yavtest::yavPath()};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<std::string> envText;
    for (const auto& [k, v] : opts.env) envText.push_back(k + "=" + v);
    pid_t pid = fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      int devnull = ::open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      std::vector<char*> argv, envp;
      for (std::string& a : text) argv.push_back(a.data());
      for (std::string& e : envText) envp.push_back(e.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }

  // Waits for the session's claude, whose yav was killed, to end after its
  // release: a look at the profiles stops finding the session in use.
  void waitForIdle() {
    for (int i = 0; i < 200; ++i) {
      if (yav({"ls", "--json"}).out.find("\"inSession\": true") == std::string::npos) return;
      usleep(20 * 1000);
    }
    ADD_FAILURE() << "the session is still in use";
  }

  static int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
};

TEST_F(SessionSignals, AKilledRunsTokensAreSavedByTheNextCommand) {
  pid_t pid = start({"run", "work", "refresh", "work2", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  kill(pid, SIGKILL);
  waitFor(pid);
  claude.release("held");
  waitForIdle();
  // Claude Code left the refreshed tokens in the session folder, and no
  // yav was there to take them home.
  EXPECT_EQ(readFile(sessionCredentials()), work2.credentials);
  EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work.credentials);

  // Output that programs read gets no news line, and waits for nothing.
  RunResult names = yav({"ls", "--names"});
  EXPECT_EQ(names.out, "home\nwork\n");
  EXPECT_EQ(readFile(sessionCredentials()), work2.credentials);

  RunResult r = yav({"current"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "The session of \"work\" ended without yav; its login is saved back into the "
            "profile\nhome\thome@example.com\tPro\n");
  EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work2.credentials);
  EXPECT_FALSE(fileExists(sessionCredentials()));
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
  // Once is enough.
  EXPECT_EQ(yav({"current"}).out, "home\thome@example.com\tPro\n");
}

// Ctrl+C in a session is claude's: yav neither ends claude nor stops
// waiting, and still brings the tokens home when claude ends on its own.
TEST_F(SessionSignals, CtrlCIsClaudes) {
  pid_t pid = start({"run", "work", "refresh", "work2", "wait", "held", "exit", "3"});
  ASSERT_TRUE(claude.started("held"));
  kill(pid, SIGINT);
  usleep(200 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "yav ended on Ctrl+C";
  claude.release("held");
  status = waitFor(pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work2.credentials);
  EXPECT_FALSE(fileExists(sessionCredentials()));
}

// A terminal that closes sends its job SIGHUP; someone may send yav alone
// SIGTERM. Either way claude is told, and yav outlives it to save the tokens.
TEST_F(SessionSignals, AnEndedRunStillSavesTheTokens) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    saveProfile(work);
    pid_t pid = start({"run", "work", "refresh", "work2", "wait", "held"});
    ASSERT_TRUE(claude.started("held"));
    kill(pid, sig);
    int status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work2.credentials);
    EXPECT_FALSE(fileExists(sessionCredentials()));
    std::remove(home.at("fakeclaude/started-held").c_str());
  }
}

}  // namespace
