// Sessions through the real binary: Claude Code run in one terminal as a
// saved account, beside another live account, with the fake claude standing
// in for Claude Code. The account's newest tokens are always in one place:
// the live files, its session folder while a session runs, or its profile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "atomicfile/links.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "claude/config_file.hpp"
#include "claude/login.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/hold.hpp"

namespace {

using yavtest::Background;
using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

class Sessions : public yavtest::ClaudeHome {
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

  std::string folder(const std::string& name) const {
    return home.at(".yavhome/sessions/" + name + "/claude");
  }
  std::string sessionCredentials(const std::string& name) const {
    return folder(name) + (yavtest::kWindows ? "\\" : "/") + ".credentials.json";
  }

  // yav running in the background, as in another terminal.
  std::unique_ptr<Background> start(const std::vector<std::string>& args) {
    return std::make_unique<Background>(yavtest::yavPath(),
                                        yavtest::yavOptions(home.path(), claude, args));
  }

  // A session of work that stays until release("held").
  std::unique_ptr<Background> holdWork() {
    auto held = start({"run", "work", "wait", "held"});
    EXPECT_TRUE(claude.started("held"));
    return held;
  }

  // Every file that holds a login: the live ones, each profile's, and each
  // session folder's.
  std::map<std::string, std::string> logins() const {
    std::map<std::string, std::string> all = {{"live credentials", readFile(credentialsPath())},
                                              {"live config", readFile(configPath())}};
    for (const std::string name : {"home", "work", "worx"}) {
      all[name + " profile"] = readFile(profileFile(name, "credentials.json"));
      all[name + " account"] = readFile(profileFile(name, "account.json"));
      all[name + " session"] = readFile(sessionCredentials(name));
    }
    return all;
  }

  // The profile holds these tokens, beside its own account.
  void expectTokens(const std::string& name, const Login& l) {
    EXPECT_EQ(readFile(profileFile(name, "credentials.json")), l.credentials) << name;
    EXPECT_EQ(yav::claude::parseAccount(readFile(profileFile(name, "account.json"))).uuid,
              "uuid-" + l.name);
  }

  RunResult yavWith(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    for (const auto& [k, v] : env) opts.env[k] = v;
    return yavtest::runYav(opts);
  }
};

yav::json::Object decode(const std::string& text) {
  auto [object, err] = yav::json::decodeObject(text);
  EXPECT_FALSE(err) << text;
  return object;
}

TEST_F(Sessions, RunsTheAccountBesideTheLiveOneAndBringsItsTokensHome) {
  writeFile(configPath(), "{\"oauthAccount\": " + mine.account +
                              ", \"theme\": \"light\", \"projects\": {\"/t\": "
                              "{\"hasTrustDialogAccepted\": true, \"history\": [\"secret\"]}, "
                              "\"/u\": {\"hasTrustDialogAccepted\": false}}, \"mcpServers\": "
                              "{\"docs\": {\"command\": \"docs-server\"}}}");
  const std::string liveConfig = readFile(configPath());
  writeFile(home.at(".claude/settings.json"), "{\"model\": \"opus\"}\n");
  yavtest::makeDirs(home.at(".claude/commands"));
  writeFile(home.at(".claude/commands/review.md"), "Review the change.\n");

  RunResult r = yav({"run", "work", "refresh", "work2", "exit", "7"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(claude.configDirs(), std::vector<std::string>{folder("work")});

  // The refreshed tokens are in the profile, and only there.
  expectTokens("work", work2);
  EXPECT_FALSE(fileExists(sessionCredentials("work")));
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
  EXPECT_EQ(readFile(configPath()), liveConfig);

  // What Claude Code needs to start there without its first-run questions,
  // answered as the person answered them, and nothing of the main folder's
  // own history.
  yav::json::Object config =
      decode(readFile(home.at(".yavhome/sessions/work/claude/.claude.json")));
  EXPECT_EQ(yav::claude::parseAccount(config["oauthAccount"]).uuid, "uuid-work");
  EXPECT_EQ(config["hasCompletedOnboarding"], "true");
  EXPECT_EQ(config["theme"], "\"light\"");
  yav::json::Object projects = decode(config["projects"]);
  EXPECT_EQ(projects.size(), 1u);
  EXPECT_EQ(decode(projects["/t"]), (yav::json::Object{{"hasTrustDialogAccepted", "true"}}));
  EXPECT_EQ(decode(decode(config["mcpServers"])["docs"])["command"], "\"docs-server\"");

  // The settings are the person's own, shared rather than copied.
  EXPECT_EQ(readFile(home.at(".yavhome/sessions/work/claude/settings.json")),
            "{\"model\": \"opus\"}\n");
  EXPECT_EQ(readFile(home.at(".yavhome/sessions/work/claude/commands/review.md")),
            "Review the change.\n");
  // Wine has no junctions, so a folder is copied there.
  if (!yavtest::underWine()) {
    writeFile(home.at(".yavhome/sessions/work/claude/commands/review.md"),
              "Changed in a session.\n");
    EXPECT_EQ(readFile(home.at(".claude/commands/review.md")), "Changed in a session.\n");
  }
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(folder("work")), 0700u);
  }

  // The next session starts from the profile's newest tokens, and the
  // history Claude Code left in the folder is still there. A folder trusted
  // since in the main config is trusted there too, and the theme the
  // session chose stays.
  writeFile(home.at(".yavhome/sessions/work/claude/history.jsonl"), "{}\n");
  writeFile(configPath(), "{\"oauthAccount\": " + mine.account +
                              ", \"theme\": \"light\", \"projects\": {\"/v\": "
                              "{\"hasTrustDialogAccepted\": true}}}");
  config["theme"] = "\"dark\"";
  writeFile(home.at(".yavhome/sessions/work/claude/.claude.json"),
            yav::claude::encodeJSON(config).value);
  claude.refreshGives("work3", makeLogin("work", 3).credentials);
  r = yav({"run", "work", "refresh", "work3"});
  EXPECT_EQ(r.status, 0) << r.err;
  expectTokens("work", makeLogin("work", 3));
  EXPECT_EQ(readFile(home.at(".yavhome/sessions/work/claude/history.jsonl")), "{}\n");
  config = decode(readFile(home.at(".yavhome/sessions/work/claude/.claude.json")));
  EXPECT_EQ(config["theme"], "\"dark\"");
  projects = decode(config["projects"]);
  EXPECT_EQ(projects.size(), 2u);
  EXPECT_EQ(decode(projects["/v"]), (yav::json::Object{{"hasTrustDialogAccepted", "true"}}));
}

// Where a claude folder holds Claude Code's older config, .config.json,
// that file is the config: the main folder's is what a session carries
// over, and a session folder's own is the session's.
TEST_F(Sessions, TheOlderConfigIsTheOneOnEitherSide) {
  writeFile(home.at(".claude/.config.json"),
            "{\"oauthAccount\": " + mine.account + ", \"theme\": \"light\"}");
  writeFile(configPath(), "{\"oauthAccount\": " + mine.account + ", \"theme\": \"dark\"}");
  const std::string older = folder("work") + (yavtest::kWindows ? "\\" : "/") + ".config.json";
  yavtest::makeDirs(folder("work"));
  writeFile(older, "{\"theme\": \"dark\"}");

  RunResult r = yav({"run", "work", "refresh", "work2"});
  EXPECT_EQ(r.status, 0) << r.err;
  expectTokens("work", work2);
  yav::json::Object config = decode(readFile(older));
  EXPECT_EQ(yav::claude::parseAccount(config["oauthAccount"]).uuid, "uuid-work");
  EXPECT_EQ(config["theme"], "\"dark\"");
  EXPECT_FALSE(fileExists(home.at(".yavhome/sessions/work/claude/.claude.json")));

  // A fresh folder takes the person's answers from the older main config.
  ASSERT_FALSE(yav::fs::removeAll(folder("work")));
  r = yav({"run", "work"});
  EXPECT_EQ(r.status, 0) << r.err;
  config = decode(readFile(home.at(".yavhome/sessions/work/claude/.claude.json")));
  EXPECT_EQ(config["theme"], "\"light\"");
  EXPECT_FALSE(fileExists(older));
}

TEST_F(Sessions, TheLiveAccountRunsOnTheLiveFiles) {
  claude.refreshGives("home2", makeLogin("home", 2).credentials);
  RunResult r = yav({"run", "ho", "refresh", "home2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(claude.configDirs(), std::vector<std::string>{""});
  EXPECT_EQ(readFile(credentialsPath()), makeLogin("home", 2).credentials);
  EXPECT_FALSE(fileExists(folder("home")));
}

TEST_F(Sessions, ASecondRunJoinsAndTheLastOneOutSavesTheTokens) {
  auto first = holdWork();
  RunResult ls = yav({"ls"});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("\u2502 + \u2502 work"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("(+) In use by 'yav run' or 'yav shell'"), std::string::npos);

  RunResult second = yav({"run", "work", "refresh", "work2"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(claude.configDirs(), (std::vector<std::string>{folder("work"), folder("work")}));
  // The first is still running there: the folder is the only place the
  // refreshed tokens may be.
  EXPECT_EQ(readFile(sessionCredentials("work")), work2.credentials);
  expectProfile("work", work);

  claude.release("held");
  EXPECT_EQ(first->wait().status, 0) << first->wait().err;
  expectTokens("work", work2);
  EXPECT_FALSE(fileExists(sessionCredentials("work")));
  EXPECT_EQ(yav({"ls"}).out.find("(+)"), std::string::npos);
}

TEST_F(Sessions, AnAccountInASessionIsLeftAlone) {
  auto held = holdWork();
  struct Case {
    std::vector<std::string> args;
    std::string input;
    bool liveWork = false;  // logout concerns the live account
  };
  const Case cases[] = {
      {{"work"}, ""},          {{"use", "wo"}, ""},       {{}, "2\n"},
      {{"rm", "work"}, "y\n"}, {{"logout"}, "y\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "menu" : c.args[0]);
    setLive(c.liveWork ? work : mine);
    const auto before = logins();
    RunResult r = yav(c.args, c.input);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err,
              "yav: \"work\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
              "first\n");
    EXPECT_EQ(logins(), before);
  }
  EXPECT_EQ(claude.calls(), "wait held\n");
  claude.release("held");
  EXPECT_EQ(held->wait().status, 0);
}

// Neither POSIX nor Windows ends a child when its parent is killed. The
// session lasts as long as its claude: the account stays in use, and the
// folder keeps the tokens that claude goes on refreshing.
TEST_F(Sessions, AKilledRunsClaudeKeepsItsSessionUntilItEnds) {
  yavtest::RunOptions opts =
      yavtest::yavOptions(home.path(), claude,
                          {"run", "work", "wait", "held", "refresh", "work2", "wait", "refreshed"});
  opts.pid = std::make_shared<std::atomic<long>>(0);
  Background run(yavtest::yavPath(), opts);
  ASSERT_TRUE(claude.started("held"));
  yavtest::killNow(opts.pid->load());
  const std::string refused =
      "yav: \"work\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
      "first\n";
  for (const char* tag : {"held", "refreshed"}) {
    SCOPED_TRACE(tag);
    RunResult ls = yav({"ls"});
    EXPECT_NE(ls.out.find("\u2502 + \u2502 work"), std::string::npos) << ls.out;
    RunResult r = yav({"work"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, refused);
    EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
    expectTokens("work", work);
    claude.release(tag);
    if (std::string(tag) == "held") {
      ASSERT_TRUE(claude.started("refreshed"));
    }
  }
  // Its output ends with the claude, which held it.
  run.wait();
  EXPECT_EQ(readFile(sessionCredentials("work")), work2.credentials);
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("The session of \"work\" ended without yav; its login is saved back "
                        "into the profile\n",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(readFile(credentialsPath()), work2.credentials);
  EXPECT_FALSE(fileExists(sessionCredentials("work")));
}

// Claude Code run as the live account through yav works on the live files:
// while it runs, they are that terminal's, as a session's folder is.
TEST_F(Sessions, TheLiveAccountRunThroughYavIsInUseLikeASession) {
  auto held = start({"run", "home", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  RunResult ls = yav({"ls"});
  EXPECT_NE(ls.out.find("\u2502 *+ \u2502 home"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("(+) In use by 'yav run' or 'yav shell'"), std::string::npos);
  const std::string json = yav({"ls", "--json"}).out;
  const std::size_t entry = json.find("\"name\": \"home\"");
  const std::size_t next = json.find("\"name\":", entry + 1);
  EXPECT_NE(json.substr(entry, next - entry).find("\"inSession\": true"), std::string::npos)
      << json;

  const std::string away =
      "yav: \"home\", the live account, is in use by 'yav run' or 'yav shell' in another "
      "terminal; end that first, or use 'yav run work'\n";
  const std::string inUse =
      "yav: \"home\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
      "first\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {{"work"}, "", away},   {{"use", "wo"}, "", away},      {{}, "2\n", away},
      {{"next"}, "", away},   {{"rm", "home"}, "y\n", inUse}, {{"logout"}, "y\n", inUse},
      {{"login"}, "", inUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "menu" : c.args[0]);
    const auto before = logins();
    RunResult r = yav(c.args, c.input);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(logins(), before);
  }
  // next weighs what the switch would refuse before it names a choice.
  EXPECT_EQ(yav({"next"}).out, "");
  // The live account itself, and the way out: the other one in a session.
  EXPECT_EQ(yav({"home"}).status, 0);
  RunResult other = yav({"run", "work", "refresh", "work2"});
  EXPECT_EQ(other.status, 0) << other.err;
  expectTokens("work", work2);

  claude.release("held");
  EXPECT_EQ(held->wait().status, 0);
  EXPECT_EQ(yav({"ls"}).out.find("(+)"), std::string::npos);
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(credentialsPath()), work2.credentials);
}

// Earlier versions let a profile be named like the live account's lock
// beside the session folders; its session folder then stood where the lock
// must be a file. Such a profile still runs and is removed, and the live
// account stays free to switch; a yav of then that holds the lock there
// still counts.
TEST_F(Sessions, AProfileNamedLikeYavsOwnFilesLeavesTheLiveLockWhole) {
  for (const std::string name : {".yav-live.lock", ".yav-live.look"}) {
    SCOPED_TRACE(name);
    saveProfile(makeLogin(name));
    RunResult run = yav({"run", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(yav::fs::isDir(home.at(".yavhome/sessions/" + name)));
    EXPECT_EQ(yav({"ls"}).out.find("(+)"), std::string::npos);
    for (const std::string to : {"work", "home"}) {
      RunResult r = yav({to});
      EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(yav({"rm", name}, "y\n").status, 0);
    EXPECT_FALSE(fileExists(profileFile(name, "account.json")));
  }

  std::filesystem::remove_all(home.at(".yavhome/sessions/.yav-live.lock"));
  const std::string earlier = home.at(".yavhome/sessions/.yav-live.lock");
  writeFile(earlier, "");
  {
    yavtest::HeldFile held(earlier, 3000);
    ASSERT_TRUE(held.began()) << held.report();
    RunResult r = yav({"work"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "yav: \"home\", the live account, is in use by 'yav run' or 'yav shell' in "
              "another terminal; end that first, or use 'yav run work'\n");
    held.wait();
  }
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// ls and current only look: however many of them run, a session starts and
// a switch goes through beside them.
TEST_F(Sessions, LookingNeverMakesAnotherCommandFail) {
  const std::vector<std::vector<std::string>> looks = {
      {"ls"}, {"current"}, {"ls", "--json"}, {"ls", "--names"}};
  for (int round = 0; round < 12; ++round) {
    std::vector<std::unique_ptr<Background>> lookers;
    for (int i = 0; i < 2; ++i) {
      for (const auto& args : looks) lookers.push_back(start(args));
    }
    RunResult run = yav({"run", "work", "exit", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string name : {"work", "home"}) {
      RunResult switched = yav({name});
      EXPECT_EQ(switched.status, 0) << switched.err;
    }
    for (auto& l : lookers) EXPECT_EQ(l->wait().status, 0) << l->wait().err;
  }
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
  expectTokens("work", work);
}

TEST_F(Sessions, InsideASessionItNamesItsAccountAndChangesNoLogin) {
  auto held = holdWork();
  const std::map<std::string, std::string> inside = {{"CLAUDE_CONFIG_DIR", folder("work")}};
  RunResult current = yavWith({"current"}, inside);
  EXPECT_EQ(current.status, 0) << current.err;
  EXPECT_EQ(current.out, "work\twork@example.com\tPro\n");

  const auto before = logins();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"add"}, {"home"}, {"run", "home"}, {"logout"}}) {
    SCOPED_TRACE(args[0]);
    RunResult r = yavWith(args, inside);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "yav: This terminal runs Claude Code as \"work\" (a yav session); run this command "
              "in another terminal\n");
  }
  EXPECT_EQ(logins(), before);
  claude.release("held");
  EXPECT_EQ(held->wait().status, 0);
}

// yav shell starts the person's shell ($SHELL, or %ComSpec% on Windows) in
// the session: here the fake claude stands in for the shell, and refreshes
// the tokens as a claude run in that shell would.
TEST_F(Sessions, AShellRunsInTheSessionAndItsExitStatusIsYavs) {
  const std::string shell = claude.binDir() + (yavtest::kWindows ? "\\claude.cmd" : "/claude");
  writeFile(home.at("fakeclaude/exit"), "5\n");
  RunResult r = yavWith({"shell", "wo"}, {{yavtest::kWindows ? "ComSpec" : "SHELL", shell}});
  EXPECT_EQ(r.status, 5) << r.err;
  std::remove(home.at("fakeclaude/exit").c_str());

  RunResult refreshed =
      yavWith({"shell", "work"}, {{yavtest::kWindows ? "ComSpec" : "SHELL", shell}});
  EXPECT_EQ(refreshed.status, 0) << refreshed.err;
  EXPECT_EQ(claude.configDirs(), std::vector<std::string>{folder("work")});
  // Without arguments the fake refreshes nothing; the session's tokens go
  // home unchanged, and the folder holds none.
  expectTokens("work", work);
  EXPECT_FALSE(fileExists(sessionCredentials("work")));
}

// Everything after the name is claude's, its --help included.
TEST_F(Sessions, ArgumentsAfterTheNameGoToClaude) {
  RunResult help = yav({"run", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Run Claude Code as a saved account, in this terminal only\n\nUSAGE\n"
                           "  yav run <name> [args...]\n",
                           0),
            0u)
      << help.out;
  RunResult r = yav({"run", "work", "--help", "-p", "two words", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The batch file's %* shows the arguments as cmd.exe got them.
  EXPECT_EQ(claude.calls(),
            yavtest::kWindows ? "--help -p \"two words\" \"\"\n" : "--help -p two words \n");
  EXPECT_EQ(claude.configDirs(), std::vector<std::string>{folder("work")});
}

TEST_F(Sessions, BadInputGetsOneLineAndChangesNothing) {
  saveProfile(makeLogin("worx"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    std::map<std::string, std::string> env;
  };
  const std::string noFolder = home.at(".yavhome/sessions");
  const Case cases[] = {
      {"unknown", {"run", "nobody"}, "yav: No such profile \"nobody\"; see 'yav ls'\n", {}},
      {"ambiguous",
       {"run", "wor", "exit", "0"},
       "yav: \"wor\" matches several profiles (work, worx); type more characters\n",
       {}},
      {"no name",
       {"shell"},
       "yav: Wrong number of arguments; usage: yav shell <name> (see 'yav shell --help')\n",
       {}},
      {"no claude",
       {"run", "work"},
       "yav: 'claude' not found in PATH; install the Claude Code CLI first\n",
       {{"PATH", yavtest::pathWith(home.at("empty"))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = logins();
    RunResult r = yavWith(c.args, c.env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(logins(), before);
  }
  EXPECT_EQ(claude.calls(), "");

  // A data folder that cannot hold the session folder.
  writeFile(noFolder, "not a folder");
  const auto before = logins();
  RunResult r = yav({"run", "work"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("yav: Cannot prepare the session folder " + folder("work") + ": ", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(logins(), before);
  EXPECT_EQ(claude.calls(), "");
}

// Session folders that yav finds in a state it did not leave them in: of
// the earlier layout, damaged, named by another path, or with the person's
// settings no longer shared. None of it may cost a token, or stop a command
// that has nothing to do with that folder.
class SessionFolders : public Sessions {
 protected:
  std::string sessions(const std::string& rel) const { return home.at(".yavhome/sessions/" + rel); }

  // The kept copies of credentials whose bytes are these.
  std::vector<std::string> keptHolding(const std::string& credentials) const {
    std::vector<std::string> found;
    const std::string dir = home.at(".yavhome/kept");
    auto [entries, err] = yav::fs::readDir(dir);
    for (const yav::fs::DirEntry& e : entries) {
      std::string path = yav::fs::join({dir, e.name});
      if (readFile(path) == credentials) found.push_back(path);
    }
    return found;
  }
};

// Claude Code's lock for a folder is that folder's name with ".lock": in
// the earlier layout the lock of session x was the session folder of a
// profile called x.lock. Both move down a level, with all their history,
// and each then runs on its own.
TEST_F(SessionFolders, TheEarlierLayoutMovesWithItsHistory) {
  Login x = makeLogin("x"), xlock = makeLogin("xlock");
  saveProfile(x);
  saveProfile(xlock, "x.lock");
  Login x2 = makeLogin("x", 2);
  for (const std::string name : {"x", "x.lock"}) {
    writeFile(sessions(name + "/history.jsonl"), "{\"of\": \"" + name + "\"}\n");
    writeFile(sessions(name + "/.claude.json"), "{}\n");
  }
  // A session of x that ended without its yav: its tokens go home first.
  writeFile(sessions("x/.claude.json"), configOf(x));
  writeFile(sessions("x/.credentials.json"), x2.credentials);

  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(profileFile("x", "credentials.json")), x2.credentials);
  for (const std::string name : {"x", "x.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(sessions(name + "/claude/history.jsonl")), "{\"of\": \"" + name + "\"}\n");
    EXPECT_FALSE(fileExists(sessions(name + "/history.jsonl")));
    EXPECT_FALSE(fileExists(sessions(name + "/claude/.credentials.json")));
  }

  const std::map<std::string, Login> refreshed = {{"x.lock", makeLogin("xlock", 2)},
                                                  {"x", makeLogin("x", 3)}};
  for (const auto& [name, login] : refreshed) {
    claude.refreshGives(name, login.credentials);
    RunResult run = yav({"run", name, "refresh", name});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  }
  for (const auto& [name, login] : refreshed) {
    EXPECT_EQ(readFile(profileFile(name, "credentials.json")), login.credentials) << name;
  }
  EXPECT_EQ(claude.configDirs(),
            (std::vector<std::string>{sessions("x/claude"), sessions("x.lock/claude")}));
}

// A move cut off between its two renames is finished by the next run.
TEST_F(SessionFolders, ACutOffMoveIsFinished) {
  writeFile(sessions("work~moving/history.jsonl"), "{}\n");
  RunResult r = yav({"run", "work", "exit", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(sessions("work/claude/history.jsonl")), "{}\n");
  EXPECT_FALSE(fileExists(sessions("work~moving")));
}

// A move into the current layout killed at each of its steps, the folder
// holding work's newest tokens (the yav of its last session was killed):
// the next command, a session of work among them, uses those tokens, never
// the spent ones the profile holds.
TEST_F(SessionFolders, AMoveKilledAtEachStepLosesNoNewerTokens) {
  const std::vector<std::string> nexts[] = {{"ls"}, {"run", "work", "exit", "0"}, {"work"}};
  for (const char* moment : {"layout-aside", "layout-home", "layout-moved"}) {
    for (const std::vector<std::string>& next : nexts) {
      SCOPED_TRACE(std::string(moment) + ", then yav " + next[0]);
      ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/sessions")));
      SetUp();
      writeFile(sessions("work/history.jsonl"), "{}\n");
      writeFile(sessions("work/.claude.json"), configOf(work));
      writeFile(sessions("work/.credentials.json"), work2.credentials);
      RunResult killed = yavWith({"ls"}, {{"YAV_TEST_KILL_AT", moment}});
      ASSERT_NE(killed.status, 0) << killed.out;

      RunResult r = yav(next);
      EXPECT_EQ(r.status, 0) << r.err;
      expectTokens("work", work2);
      EXPECT_FALSE(fileExists(sessionCredentials("work")));
      EXPECT_EQ(readFile(sessions("work/claude/history.jsonl")), "{}\n");
      EXPECT_FALSE(fileExists(sessions("work~moving")));
      EXPECT_EQ(readFile(credentialsPath()),
                next[0] == "work" ? work2.credentials : mine.credentials);
      EXPECT_FALSE(fileExists(home.at(".yavhome/kept")));
    }
  }
}

// One idle folder that holds tokens yav cannot save into their profile:
// what can be kept is, the folder is named once with what to do, and every
// other command goes on.
TEST_F(SessionFolders, ADamagedFolderKeepsItsTokensAndStopsNothing) {
  struct Case {
    const char* name;
    std::string config;  // the session's config; "" for none
    bool credentialsFolder;
  };
  const Case cases[] = {
      {"empty config", " ", false},
      {"invalid config", "{\"oauthAccount\": ", false},
      {"credentials are a folder", configOf(work), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/sessions")));
    ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/kept")));
    writeFile(sessions("work/claude/.claude.json"), c.config);
    const std::string credentials = sessions("work/claude/.credentials.json");
    if (c.credentialsFolder) {
      writeFile(credentials + "/inside", work2.credentials);
    } else {
      writeFile(credentials, work2.credentials);
    }

    RunResult first = yav({"ls"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find(sessions("work/claude")), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("'yav login work'"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("home"), std::string::npos) << first.out;
    if (c.credentialsFolder) {
      EXPECT_EQ(readFile(credentials + ".damaged/inside"), work2.credentials);
    } else {
      EXPECT_EQ(keptHolding(work2.credentials).size(), 1u);
      EXPECT_NE(first.out.find(keptHolding(work2.credentials).at(0)), std::string::npos);
    }
    // Said once: the folder no longer holds tokens to trip over.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"ls"}, {"current"}, {"work"}, {"home"}}) {
      RunResult next = yav(args);
      EXPECT_EQ(next.status, 0) << args[0] << ": " << next.err;
      EXPECT_EQ(next.out.find(sessions("work/claude")), std::string::npos) << next.out;
    }
    expectProfile("work", work);
  }
}

// An idle folder's tokens never go into the profile of an account that is
// in use elsewhere with other tokens: the profile stands for those, and
// would be written over by them at the next switch or session end. The
// folder's are kept under a name that says whose they are.
TEST_F(SessionFolders, TokensOfAnAccountInUseElsewhereAreKeptForIt) {
  const Login work3 = makeLogin("work", 3);
  const std::string saved =
      "The session of \"work\" ended without yav; its login is saved back into the profile\n";
  auto keptLine = [](const std::string& path) {
    return "A session folder held tokens of \"work\", which is in use elsewhere with others; "
           "the profile was left as it was, and those tokens were kept in " +
           path + "\n";
  };
  struct Case {
    const char* name;
    const Login& live;
  };
  const Case cases[] = {
      {"the live files hold other tokens", work3},
      {"the live files hold the same tokens", work2},
      {"the account is not live", mine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/sessions")));
    ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/kept")));
    saveProfile(work);
    setLive(c.live);
    writeFile(sessions("work/claude/.claude.json"), configOf(work));
    writeFile(sessions("work/claude/.credentials.json"), work2.credentials);

    RunResult r = yav({"current"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fileExists(sessionCredentials("work")));
    EXPECT_EQ(readFile(credentialsPath()), c.live.credentials);
    if (&c.live == &work3) {
      ASSERT_EQ(keptHolding(work2.credentials).size(), 1u);
      const std::string kept = keptHolding(work2.credentials).at(0);
      EXPECT_EQ(kept.rfind(home.at(".yavhome/kept/credentials.work."), 0), 0u) << kept;
      EXPECT_EQ(r.out.rfind(keptLine(kept), 0), 0u) << r.out;
      expectTokens("work", work);
    } else {
      EXPECT_EQ(r.out.rfind(saved, 0), 0u) << r.out;
      expectTokens("work", work2);
    }
  }

  // Two idle folders of one account with other tokens: one goes into the
  // profile, the other is kept for it, whichever is put away first.
  ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/sessions")));
  ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/kept")));
  saveProfile(work);
  setLive(mine);
  for (const auto& [name, login] : std::map<std::string, Login>{{"home", work3}, {"work", work2}}) {
    writeFile(sessions(name + "/claude/.claude.json"), configOf(work));
    writeFile(sessions(name + "/claude/.credentials.json"), login.credentials);
  }
  RunResult r = yav({"current"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string inProfile = readFile(profileFile("work", "credentials.json"));
  ASSERT_TRUE(inProfile == work2.credentials || inProfile == work3.credentials) << inProfile;
  const std::string other = inProfile == work2.credentials ? work3.credentials : work2.credentials;
  ASSERT_EQ(keptHolding(other).size(), 1u);
  EXPECT_NE(r.out.find(keptLine(keptHolding(other).at(0))), std::string::npos) << r.out;
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
}

// Tokens that can be written nowhere (a full disk, here folders in the way
// of the profile's file and of the kept copies) stay in the folder: every
// command says so, not that it held none, until one can save them.
TEST_F(SessionFolders, TokensThatCanBeWrittenNowhereStayInTheFolder) {
  writeFile(sessions("work/claude/.claude.json"), configOf(work));
  const std::string credentials = sessions("work/claude/.credentials.json");
  writeFile(credentials, work2.credentials);
  const std::string blocked = profileFile("work", "credentials.json") + ".yav.tmp";
  yavtest::makeDirs(blocked);
  writeFile(home.at(".yavhome/kept"), "a file where the kept folder belongs");

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"ls"}, {"current"}}) {
    SCOPED_TRACE(args[0]);
    RunResult r = yav(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string line = r.out.substr(0, r.out.find('\n') + 1);
    EXPECT_EQ(line.rfind("The session folder " + sessions("work/claude") +
                             " of \"work\" could not be put right (",
                         0),
              0u)
        << r.out;
    EXPECT_TRUE(line.ends_with(
        "); its tokens stay in it, untouched, and the next yav command tries again\n"))
        << r.out;
    EXPECT_EQ(readFile(credentials), work2.credentials);
    expectProfile("work", work);
  }

  ASSERT_FALSE(yav::fs::removeAll(blocked));
  ASSERT_FALSE(yav::fs::removeAll(home.at(".yavhome/kept")));
  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("could not be put right"), std::string::npos) << r.out;
  expectTokens("work", work2);
  EXPECT_FALSE(fileExists(credentials));
}

// A session whose yav was killed left its tokens in the folder while
// another yav holds the lock (a `yav rm` at its question, say). The looks
// answer at once from what is on disk: the folder holds the account's
// newest tokens, so the account shows as in a session and nothing is
// filed. The first run that takes the lock puts them away before it
// changes anything: the menu's switch then goes to the newest tokens.
TEST_F(SessionFolders, LooksAnswerAtOnceWhileAnotherRunHoldsTheLock) {
  writeFile(sessions("work/claude/.claude.json"), configOf(work));
  writeFile(sessions("work/claude/.credentials.json"), work2.credentials);
  const std::string runLock = home.at(".yavhome/yav.lock");
  writeFile(runLock, "");
  const auto before = logins();
  yavtest::HeldFile other(runLock, 6000);
  ASSERT_TRUE(other.began()) << other.report();

  const std::string saved =
      "The session of \"work\" ended without yav; its login is saved back into the profile\n";
  struct Look {
    std::vector<std::string> args;
    std::string shows;
  };
  const Look looks[] = {
      {{"ls"}, "\u2502 + \u2502 work"},
      {{"current"}, "home\thome@example.com\t"},
      {{"lang"}, "English"},
      {{"ls", "--json"}, "\"inSession\": true"},
      {{}, "\u2502 2 \u2502 + \u2502 work"},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.args.empty() ? "menu" : look.args[0]);
    const auto start = std::chrono::steady_clock::now();
    RunResult r = yav(look.args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_NE(r.out.find(look.shows), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Waiting"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(saved), std::string::npos) << r.out;
    EXPECT_EQ(logins(), before);
  }

  // The menu waits for the lock only once an account is chosen.
  RunResult menu = yav({}, "2\n");
  EXPECT_EQ(menu.status, 0) << menu.err;
  EXPECT_NE(menu.out.find("Waiting for another yav command to finish...\n" + saved +
                          "Switched to \"work\""),
            std::string::npos)
      << menu.out;
  EXPECT_EQ(other.wait().status, 0);
  EXPECT_EQ(readFile(credentialsPath()), work2.credentials);
  expectTokens("home", mine);
  EXPECT_FALSE(fileExists(sessionCredentials("work")));
}

// A yav inside a session knows it is there however the folder is named:
// a relative path, or (on Windows) other letter case.
TEST_F(SessionFolders, ASessionIsKnownByItsFolderWhateverNamesIt) {
  ASSERT_EQ(yav({"run", "work", "exit", "0"}).status, 0);
  const std::string folder = sessions("work/claude");
  std::vector<std::string> names = {folder + (yavtest::kWindows ? "\\." : "/.")};
  // Under Wine the test's own folder may be on no drive that leads there.
  std::string relative =
      std::filesystem::relative(folder, std::filesystem::current_path()).string();
  if (!relative.empty()) names.push_back(relative);
  if (yavtest::kWindows) names.push_back(yav::text::toUpper(folder));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RunResult r = yavWith({"home"}, {{"CLAUDE_CONFIG_DIR", name}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "yav: This terminal runs Claude Code as \"work\" (a yav session); run this "
              "command in another terminal\n");
  }
}

// The person's settings stay shared with every session: by an absolute
// path, even from a relative CLAUDE_CONFIG_DIR, and again after the
// person's file was replaced by a rename (which on Windows breaks the hard
// link a session has). What a session wrote into its own copy is kept.
TEST_F(SessionFolders, SettingsStaySharedAndASessionsOwnCopyIsKept) {
  const std::string mainSettings = home.at(".claude/settings.json");
  writeFile(mainSettings, "{\"model\": \"opus\"}\n");
  const std::string relative =
      std::filesystem::relative(home.at(".claude"), std::filesystem::current_path()).string();
  const std::map<std::string, std::string> env = {{"CLAUDE_CONFIG_DIR", relative}};
  writeFile(home.at(".claude/.claude.json"), configOf(mine));
  writeFile(home.at(".claude/.credentials.json"), mine.credentials);
  ASSERT_EQ(yavWith({"run", "work", "exit", "0"}, env).status, 0);
  const std::string shared = sessions("work/claude/settings.json");
  EXPECT_TRUE(yav::fs::sameFile(shared, mainSettings));

  // The person's file replaced by a rename, as an editor or yav's own
  // statusline --install does it.
  writeFile(mainSettings + ".new", "{\"model\": \"sonnet\"}\n");
  ASSERT_FALSE(yav::fs::rename(mainSettings + ".new", mainSettings));
  const bool broken = !yav::fs::sameFile(shared, mainSettings);
  EXPECT_EQ(broken, yavtest::kWindows);
  if (broken) writeFile(shared, "{\"model\": \"written in the session\"}\n");
  ASSERT_EQ(yavWith({"run", "work", "exit", "0"}, env).status, 0);
  EXPECT_TRUE(yav::fs::sameFile(shared, mainSettings));
  EXPECT_EQ(readFile(shared), "{\"model\": \"sonnet\"}\n");
  if (broken) {
    EXPECT_EQ(readFile(shared + ".session"), "{\"model\": \"written in the session\"}\n");
  }
}

// A live place (a CLAUDE_CONFIG_DIR, a CLAUDE_SECURESTORAGE_CONFIG_DIR, a
// link on the way to Claude Code's files) that leads into yav's own folder
// is refused with one line: a session folder there holds a running
// session's tokens, which a save would file under the live account and a
// switch would take from under it. It leads there by a link, or lies
// inside a folder there that does not exist yet, as well. The status line
// still shows its line, and keeps no figures.
TEST_F(SessionFolders, ALivePlaceInYavsOwnFolderIsRefused) {
  auto held = holdWork();
  const std::string root = home.at(".yavhome");
  const std::string cfg = home.at("cfg");
  yavtest::makeDirs(cfg);
  writeFile(home.at("cfg/.claude.json"), configOf(mine));
  const std::string linked = home.at("cfg/.credentials.json");
  const bool links = yavtest::makeLink(linked, sessionCredentials("work")) &&
                     yavtest::makeLink(home.at("linked"), folder("work"));
  auto varLine = [&](const std::string& var, const std::string& value) {
    return "yav: " + var + " (" + value + ") leads into yav's own folder " + root +
           ", where no live login of Claude Code's belongs; point it at a folder of its own\n";
  };
  struct Case {
    std::map<std::string, std::string> env;
    std::string err;
    bool link = false;
  };
  const std::string secure = "CLAUDE_SECURESTORAGE_CONFIG_DIR";
  const std::string config = "CLAUDE_CONFIG_DIR";
  const std::string inner = sessions("work/claude/later");
  const std::string profile = home.at(".yavhome/profiles/work");
  const std::vector<Case> cases = {
      {{{secure, folder("work")}}, varLine(secure, folder("work"))},
      {{{secure, inner}}, varLine(secure, inner)},
      {{{config, profile}}, varLine(config, profile)},
      {{{secure, home.at("linked")}}, varLine(secure, home.at("linked")), true},
      {{{config, cfg}},
       "yav: " + linked + " leads into yav's own folder " + root +
           ", where no live login of Claude Code's belongs; make it a file or folder of its "
           "own\n",
       true},
  };
  const auto before = logins();
  for (const Case& c : cases) {
    if (c.link && !links) continue;
    SCOPED_TRACE(c.env.begin()->second);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"add"}, {"home"}, {"ls"}, {"current"}}) {
      RunResult r = yavWith(args, c.env);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err, c.err) << args[0];
    }
    yavtest::RunOptions opts =
        yavtest::yavOptions(home.path(), claude, {"statusline"},
                            "{\"rate_limits\": {\"five_hour\": {\"used_percentage\": 40, "
                            "\"resets_at\": 4102444800}}}\n");
    for (const auto& [k, v] : c.env) opts.env[k] = v;
    RunResult line = yavtest::runYav(opts);
    EXPECT_EQ(line.status, 0) << line.err;
    EXPECT_TRUE(line.out.size() > 1 && line.out.find('\n') == line.out.size() - 1) << line.out;
    EXPECT_EQ(line.err, "");
  }
  EXPECT_EQ(logins(), before);
  EXPECT_FALSE(fileExists(home.at(".yavhome/usage.json")));
  claude.release("held");
  EXPECT_EQ(held->wait().status, 0);
  expectTokens("work", work);
}

}  // namespace
