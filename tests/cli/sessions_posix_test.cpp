// Sessions whose yav is killed or told to end: the account's tokens reach
// its profile all the same, at once or with the next yav command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "base/fs.hpp"
#include "lock/lock.hpp"

#include "support/background.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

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
    return home.at(".yavhome/sessions/work/claude/.credentials.json");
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
  // release: its hold on the session's lock for looks ends with it.
  void waitForIdle() {
    const std::string look = home.at(".yavhome/sessions/work/claude/.yav-session.look");
    for (int i = 0; i < 200; ++i) {
      if (yav::lock::tryRun(look, yav::lock::Share::Exclusive).value.held()) return;
      usleep(20 * 1000);
    }
    ADD_FAILURE() << "the session is still in use";
  }

  // The next command finds the idle folder with the refreshed tokens, says
  // so, and saves them into the profile.
  void expectPutAwayByTheNextCommand() {
    RunResult r = yav({"current"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "The session of \"work\" ended without yav; its login is saved back into the "
              "profile\nhome\thome@example.com\tPro\n");
    EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work2.credentials);
    EXPECT_FALSE(fileExists(sessionCredentials()));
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

  // Output that programs read gets no news line, and waits for nothing;
  // the account's newest tokens are still in its session's folder.
  RunResult names = yav({"ls", "--names"});
  EXPECT_EQ(names.out, "home\nwork\n");
  const std::string json = yav({"ls", "--json"}).out;
  EXPECT_NE(json.find("\"name\": \"work\""), std::string::npos) << json;
  EXPECT_NE(json.substr(json.find("\"name\": \"work\"")).find("\"inSession\": true"),
            std::string::npos)
      << json;
  EXPECT_EQ(readFile(sessionCredentials()), work2.credentials);

  expectPutAwayByTheNextCommand();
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

// Session folders and login files that a link stands for: whatever it
// leads to (the live login, another session), no command writes there or
// takes tokens from there, and starting the session says what to do.
class SessionLinks : public SessionSignals {
 protected:
  std::string session(const std::string& rel) const { return home.at(".yavhome/sessions/" + rel); }
  std::map<std::string, std::string> logins() const {
    std::map<std::string, std::string> all = {{"live credentials", readFile(credentialsPath())},
                                              {"live config", readFile(configPath())}};
    for (const std::string name : {"home", "work"}) {
      all[name + " profile"] = readFile(profileFile(name, "credentials.json"));
      all[name + " account"] = readFile(profileFile(name, "account.json"));
    }
    return all;
  }
};

TEST_F(SessionLinks, APlantedLinkIsNeverFollowed) {
  struct Case {
    const char* name;
    std::string link;    // in the session folders
    std::string target;  // what it leads to
  };
  const Case cases[] = {
      {"config to the live one", "work/claude/.claude.json", configPath()},
      {"credentials to the live ones", "work/claude/.credentials.json", credentialsPath()},
      {"older config to the live one", "work/claude/.config.json", configPath()},
      {"Claude Code folder to the main one", "work/claude", home.at(".claude")},
      {"session folder to another's", "work", session("home")},
      {"all session folders elsewhere", "", home.at("elsewhere")},
      {"credentials of the earlier layout to the live ones", "work/.credentials.json",
       credentialsPath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/sessions")));
    yavtest::makeDirs(session("work/claude"));
    yavtest::makeDirs(session("home/claude"));
    yavtest::makeDirs(home.at("elsewhere/work/claude"));
    // The earlier layout: the session's Claude Code folder was its own.
    if (c.link.starts_with("work/.")) {
      ASSERT_FALSE(yav::fs::removeAll(session("work/claude")));
    }
    const std::string link = c.link.empty() ? home.at(".yavhome/sessions") : session(c.link);
    ASSERT_FALSE(yav::fs::removeAll(link));
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    const auto before = logins();

    // The live tokens beside the link: any command would have taken them
    // for work's.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"ls"}, {"current"}}) {
      RunResult r = yav(args);
      EXPECT_EQ(r.status, 0) << r.err;
    }
    RunResult r = yav({"run", "work", "refresh", "work2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(" is a link, and yav writes nothing through one: remove the link"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(link), std::string::npos) << r.err;
    EXPECT_EQ(logins(), before);
    EXPECT_TRUE(yav::fs::isLink(link));
    EXPECT_FALSE(fileExists(home.at("elsewhere/work/claude/.credentials.json")));
  }
  EXPECT_EQ(claude.calls(), "");
}

// A yav inside a session knows it is there when the session's folder is
// reached through a link to the home.
TEST_F(SessionLinks, ASessionIsKnownThroughALinkedHome) {
  ASSERT_EQ(yav({"run", "work", "exit", "0"}).status, 0);
  const std::string alias = home.at("alias");
  ASSERT_EQ(::symlink(home.path().c_str(), alias.c_str()), 0);
  yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"home"});
  opts.env["CLAUDE_CONFIG_DIR"] = alias + "/.yavhome/sessions/work/claude";
  RunResult r = yavtest::runYav(opts);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "yav: This terminal runs Claude Code as \"work\" (a yav session); run this command "
            "in another terminal\n");
}

// A link to a setting that leads nowhere, as an earlier yav made from a
// relative CLAUDE_CONFIG_DIR, is made again, by an absolute path.
TEST_F(SessionLinks, ASettingsLinkThatLeadsNowhereIsMadeAgain) {
  writeFile(home.at(".claude/settings.json"), "{}\n");
  yavtest::makeDirs(session("work/claude"));
  const std::string shared = session("work/claude/settings.json");
  ASSERT_EQ(::symlink(".claude/settings.json", shared.c_str()), 0);
  ASSERT_EQ(yav({"run", "work", "exit", "0"}).status, 0);
  EXPECT_TRUE(yav::fs::sameFile(shared, home.at(".claude/settings.json")));
  char target[4096] = {};
  ASSERT_GT(::readlink(shared.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(target[0], '/');
}

}  // namespace

// `claude` reached through a launcher that hands no descriptor on and
// exits at once, as some wrappers do: the session's locks end with the
// launcher, while the Claude Code it started runs on in the folder.
class LaunchedClaude : public SessionSignals {
 protected:
  std::string launcher = home.at("launcher");

  void SetUp() override {
    SessionSignals::SetUp();
    yavtest::makeDirs(launcher);
    writeFile(launcher + "/claude", "#!/bin/sh\nexec '" + yavtest::builtProgram("yav_launcher") +
                                        "' '" + claude.binDir() + "/claude' \"$@\"\n");
    ASSERT_EQ(::chmod((launcher + "/claude").c_str(), 0755), 0);
  }

  // A Claude Code still waiting must not outlive the scratch folder.
  void TearDown() override {
    claude.release("held");
    waitForIdle();
  }

  RunResult launched(const std::vector<std::string>& args) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    opts.env["PATH"] = yavtest::pathWith(launcher);
    return yavtest::runYav(opts);
  }
};

TEST_F(LaunchedClaude, TheSessionLastsWhileItsClaudeRuns) {
  RunResult run = launched({"run", "work", "refresh", "work2", "wait", "held"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(claude.started("held"));
  const std::string refused =
      "yav: \"work\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
      "first\n";
  RunResult ls = yav({"ls"});
  EXPECT_NE(ls.out.find("\u2502 + \u2502 work"), std::string::npos) << ls.out;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"work"}, {"rm", "work"}}) {
    RunResult r = yav(args, "y\n");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, refused) << args[0];
  }
  // Another terminal joins the session, and leaves the folder's tokens
  // where its Claude Code refreshes them.
  RunResult joined = launched({"run", "work", "exit", "0"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(readFile(sessionCredentials()), work2.credentials);
  EXPECT_EQ(readFile(profileFile("work", "credentials.json")), work.credentials);
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);

  claude.release("held");
  ASSERT_TRUE(claude.ended("held"));
  expectPutAwayByTheNextCommand();
}
