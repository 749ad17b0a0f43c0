// Moving a running session to the account with the most room: yav next
// inside a session, through the real binary, with the fake claude standing
// in for the Claude Code that runs there. The account's newest tokens stay
// in one place at every step: the live files, one session folder, or its
// profile.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

#include "claude/login.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::Background;
using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

class Rotation : public yavtest::ClaudeHome {
 protected:
  Login mine = makeLogin("home");
  Login work = makeLogin("work");
  Login spare = makeLogin("spare");
  Login extra = makeLogin("extra");

  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    for (const Login* l : {&mine, &work, &spare, &extra}) saveProfile(*l);
    claude.refreshGives("work2", makeLogin("work", 2).credentials);
    claude.refreshGives("spare2", makeLogin("spare", 2).credentials);
  }

  std::string folder(const std::string& name) const {
    return home.at(".yavhome/sessions/" + name + "/claude");
  }
  std::string inFolder(const std::string& name, const std::string& file) const {
    return folder(name) + (yavtest::kWindows ? "\\" : "/") + file;
  }
  std::map<std::string, std::string> inside(const std::string& name) const {
    return {{"CLAUDE_CONFIG_DIR", folder(name)}};
  }
  std::string accountIn(const std::string& name) const {
    return yav::claude::configAccount(yav::claude::pathsIn(folder(name))).uuid;
  }

  std::unique_ptr<Background> start(const std::vector<std::string>& args) {
    return std::make_unique<Background>(yavtest::yavPath(),
                                        yavtest::yavOptions(home.path(), claude, args));
  }

  RunResult yavWith(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input = "") {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args, input);
    for (const auto& [k, v] : env) opts.env[k] = v;
    return yavtest::runYav(opts);
  }

  // Figures kept for accounts by the status line: five-hour use each,
  // resetting an hour from now.
  void keepFigures(const std::map<std::string, int>& five) {
    const std::string later = std::to_string(std::time(nullptr) + 3600);
    std::string text = "{";
    for (const auto& [who, used] : five) {
      if (text.size() > 1) text += ", ";
      text += "\"uuid-" + who + "\": {\"fiveHour\": {\"used\": " + std::to_string(used) +
              ", \"resetsAt\": " + later + "}, \"seen\": 1}";
    }
    writeFile(home.at(".yavhome/usage.json"), text + "}");
  }

  void expectTokens(const std::string& name, const Login& l) {
    EXPECT_EQ(readFile(profileFile(name, "credentials.json")), l.credentials) << name;
  }
};

TEST_F(Rotation, NextInASessionMovesItsFolderAloneAndSavesTheAccountItLeaves) {
  // The live account has the most room, and a session of extra runs: both
  // are in use elsewhere, so spare is the one with room.
  keepFigures({{"home", 1}, {"work", 96}, {"spare", 30}, {"extra", 2}});
  auto extraSession = start({"run", "extra", "wait", "extra"});
  ASSERT_TRUE(claude.started("extra"));
  auto session = start({"run", "work", "refresh", "work2", "wait", "held", "refresh", "spare2"});
  ASSERT_TRUE(claude.started("held"));
  const std::string liveCredentials = readFile(credentialsPath());
  const std::string liveConfig = readFile(configPath());

  RunResult r = yavWith({"next"}, inside("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Chose \"spare\": the most room: 5h 30%\nThis session moved from \"work\" to "
            "\"spare\": Claude Code here uses it from its next message, with the conversation "
            "kept; other terminals keep their accounts.\n");
  // The tokens work refreshed in the session went home first; spare's login
  // and account are in the folder, and the live files are as they were.
  expectTokens("work", makeLogin("work", 2));
  EXPECT_EQ(readFile(inFolder("work", ".credentials.json")), spare.credentials);
  EXPECT_EQ(accountIn("work"), "uuid-spare");
  EXPECT_EQ(readFile(credentialsPath()), liveCredentials);
  EXPECT_EQ(readFile(configPath()), liveConfig);
  EXPECT_EQ(yavWith({"current"}, inside("work")).out, "spare\tspare@example.com\tPro\n");

  // spare is in use now, wherever its folder is; work is free to use.
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  const Refusal refusals[] = {
      {{"spare"},
       "yav: \"spare\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
       "first\n"},
      {{"run", "spare"},
       "yav: \"spare\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
       "first\n"},
      {{"rm", "spare"},
       "yav: \"spare\" is in use by 'yav run' or 'yav shell' in another terminal; end that "
       "first\n"},
      {{"run", "work"},
       "yav: The session of \"work\" runs as \"spare\" now (moved there by 'yav next'); end that "
       "session first, or run 'yav next' in it\n"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    RunResult refused = yavWith(c.args, {}, "y\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, c.err);
  }
  RunResult listed = yav({"ls", "--json"});
  EXPECT_NE(listed.out.find("\"name\": \"spare\",\n      \"email\": \"spare@example.com\",\n"
                            "      \"plan\": \"Pro\",\n      \"live\": false,"),
            std::string::npos)
      << listed.out;

  // Claude Code goes on as spare and refreshes its tokens: when the session
  // ends they go to spare's profile, and work's stay as they were saved.
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0) << session->wait().err;
  expectTokens("spare", makeLogin("spare", 2));
  expectTokens("work", makeLogin("work", 2));
  EXPECT_FALSE(fileExists(inFolder("work", ".credentials.json")));
  EXPECT_EQ(readFile(credentialsPath()), liveCredentials);

  // The folder is work's own again at its next start.
  RunResult again = yav({"run", "work"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(accountIn("work"), "uuid-work");
  claude.release("extra");
  EXPECT_EQ(extraSession->wait().status, 0);
}

TEST_F(Rotation, ASessionWithNowhereToGoStaysAsItIs) {
  struct Case {
    const char* name;
    std::map<std::string, int> figures;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"every idle account at its limit",
       {{"home", 1}, {"work", 100}, {"spare", 100}, {"extra", 100}},
       1,
       "",
       "yav: Every account is at its limit; the first to have room again is"},
      {"the session's own account has the most room",
       {{"home", 1}, {"work", 50}, {"spare", 100}, {"extra", 100}},
       0,
       "Staying on \"work\": no other account has room\n",
       ""},
  };
  auto session = start({"run", "work", "refresh", "work2", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  const std::string before = readFile(inFolder("work", ".credentials.json"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepFigures(c.figures);
    RunResult r = yavWith({"next"}, inside("work"));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(readFile(inFolder("work", ".credentials.json")), before);
    EXPECT_EQ(accountIn("work"), "uuid-work");
    expectTokens("spare", spare);
  }
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
  expectTokens("work", makeLogin("work", 2));
}

// The status line of a moved session names its new account and keeps the
// figures under it; the previous account's last figures, which the session
// still hands over until its next answer, stay the previous account's.
TEST_F(Rotation, TheStatusLineFollowsTheMovedSession) {
  keepFigures({{"spare", 5}, {"extra", 50}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  const std::string later = std::to_string(std::time(nullptr) + 3600);
  auto input = [&](const std::string& five) {
    return "{\"session_id\": \"s\", \"rate_limits\": {\"five_hour\": {\"used_percentage\": " +
           five + ", \"resets_at\": " + later + "}}}\n";
  };
  RunResult line = yavWith({"statusline"}, inside("work"), input("96"));
  EXPECT_EQ(line.out.rfind("work \u00b7 Pro \u00b7 5h 96%", 0), 0u) << line.out;
  ASSERT_EQ(yavWith({"next"}, inside("work")).status, 0);

  line = yavWith({"statusline"}, inside("work"), input("96"));
  EXPECT_EQ(line.out, "spare \u00b7 Pro\n");
  line = yavWith({"statusline"}, inside("work"), input("7"));
  EXPECT_EQ(line.out.rfind("spare \u00b7 Pro \u00b7 5h 7%", 0), 0u) << line.out;
  const std::string kept = readFile(home.at(".yavhome/usage.json"));
  EXPECT_NE(kept.find("\"uuid-work\": {\"fiveHour\": {\"used\": 96"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"uuid-spare\": {\"fiveHour\": {\"used\": 7"), std::string::npos) << kept;
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

}  // namespace
