// Moving a running session to the account with the most room: yav next
// inside a session, through the real binary, with the fake claude standing
// in for the Claude Code that runs there. The account's newest tokens stay
// in one place at every step: the live files, one session folder, or its
// profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "claude/login.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/hold.hpp"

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
  // The reset time of every five-hour figure here.
  std::string later = std::to_string(std::time(nullptr) + 3600);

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
    std::string text = "{";
    for (const auto& [who, used] : five) {
      if (text.size() > 1) text += ", ";
      text += "\"uuid-" + who + "\": {\"fiveHour\": {\"used\": " + std::to_string(used) +
              ", \"resetsAt\": " + later + "}, \"seen\": 1}";
    }
    writeFile(home.at(".yavhome/usage.json"), text + "}");
  }

  // Live files logged in as l in dir, another terminal's CLAUDE_CONFIG_DIR.
  void liveIn(const std::string& dir, const Login& l) {
    yavtest::makeDirs(home.at(dir));
    writeFile(home.at(dir + "/.credentials.json"), l.credentials);
    writeFile(home.at(dir + "/.claude.json"), configOf(l));
  }
  // yav run work, waiting for release(tag), from a terminal in folder cwd
  // ("" for this one's) whose CLAUDE_CONFIG_DIR is dir.
  std::unique_ptr<Background> startFrom(const std::string& tag, const std::string& dir,
                                        const std::string& cwd = "") {
    yavtest::RunOptions opts =
        yavtest::yavOptions(home.path(), claude, {"run", "work", "wait", tag});
    opts.env["CLAUDE_CONFIG_DIR"] = dir;
    opts.cwd = cwd;
    return std::make_unique<Background>(yavtest::yavPath(), opts);
  }

  // yav next inside work's session chooses target and moves the folder to it.
  void expectNextMovesTo(const std::string& target) {
    RunResult r = yavWith({"next"}, inside("work"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Chose \"" + target + "\"", 0), 0u) << r.out;
    EXPECT_EQ(accountIn("work"), "uuid-" + target);
  }

  // How the line shows a time given as seconds (the tests run with TZ=UTC).
  static std::string clockOf(const std::string& seconds) {
    std::time_t at = std::stoll(seconds);
    std::tm tm = *std::gmtime(&at);
    std::time_t now = std::time(nullptr);
    bool today = tm.tm_yday == std::gmtime(&now)->tm_yday;
    char text[24];
    std::strftime(text, sizeof text, today ? "%H:%M" : "%Y-%m-%d %H:%M", &tm);
    return text;
  }

  void expectTokens(const std::string& name, const Login& l) {
    EXPECT_EQ(readFile(profileFile(name, "credentials.json")), l.credentials) << name;
  }
};

// l on another plan: the subscription type and rate-limit tier Claude Code
// keeps in the credentials, and no plan name in the account beside them.
Login onPlan(Login l, const std::string& subscription, const std::string& tier = "") {
  const std::string max = "\"subscriptionType\": \"max\"";
  std::string plan = "\"subscriptionType\": \"" + subscription + "\"";
  if (!tier.empty()) plan += ",\n    \"rateLimitTier\": \"" + tier + "\"";
  l.credentials.replace(l.credentials.find(max), max.size(), plan);
  const std::string named = ",\"planDisplayName\":\"pro\"";
  l.account.erase(l.account.find(named), named.size());
  return l;
}

// Automatic rotation: the status line starts the move, detached.
class AutoRotation : public Rotation {
 protected:
  void SetUp() override {
    Rotation::SetUp();
    RunResult on = yav({"auto", "on"});
    ASSERT_EQ(on.status, 0) << on.err;
  }

  // What Claude Code hands the status line after an answer with this
  // five-hour figure.
  std::string input(const std::string& five) const {
    return "{\"session_id\": \"s\", \"rate_limits\": {\"five_hour\": {\"used_percentage\": " +
           five + ", \"resets_at\": " + later + "}}}\n";
  }
  RunResult statusline(const std::string& five, const std::map<std::string, std::string>& env) {
    return yavWith({"statusline"}, env, input(five));
  }
  std::string log() const { return readFile(home.at(".yavhome/rotations.log")); }
  static std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // The move is detached: waits up to ten seconds for what it leaves.
  static bool eventually(const std::function<bool()>& done) {
    for (int tries = 0; tries < 1000; ++tries) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
};

// yav next by hand, on the live files: the account with the most room left
// in its scarcer window, weighed by plan, and only when that is more than
// the live account has; else it stays and says why.
TEST_F(Rotation, NextRanksByTheRoomLeftAndMovesOnlyToMore) {
  const std::int64_t now = std::time(nullptr);
  const std::string soon = std::to_string(now + 1800);
  const std::string past = std::to_string(now - 60);
  struct Figure {
    std::string five, fiveResets, week;
  };
  struct Case {
    const char* name;
    std::map<std::string, Figure> figures;  // no entry: never seen
    std::map<std::string, Login> plans;     // else Max 5x, as saved
    std::string log;                        // rotations.log
    std::string out;                        // the first line
    std::string live;                       // afterwards
  };
  auto weighed = [&](const std::string& who, const std::string& sub, const std::string& tier) {
    return std::pair{who, onPlan(makeLogin(who), sub, tier)};
  };
  const Case cases[] = {
      {"the scarcer window decides",
       {{"home", {"96", later, "10"}},
        {"work", {"20", later, "50"}},
        {"spare", {"30", later, "10"}},
        {"extra", {"100", later, "10"}}},
       {},
       "",
       "Chose \"spare\": the most room: 5h 30% \u00b7 week 10%",
       "spare"},
      {"a Max account's percent outweighs a Pro account's",
       {{"home", {"96", later, "10"}},
        {"work", {"10", later, "10"}},
        {"spare", {"60", later, "10"}}},
       {weighed("work", "pro", ""), weighed("spare", "max", "default_claude_max_5x"),
        weighed("extra", "pro", "")},
       "",
       "Chose \"spare\": the most room for its plan (Max): 5h 60% \u00b7 week 10%",
       "spare"},
      {"and Pro wins when the Max account is near its threshold",
       {{"home", {"96", later, "10"}},
        {"work", {"40", later, "10"}},
        {"spare", {"93", later, "10"}}},
       {weighed("work", "pro", ""), weighed("spare", "max", "default_claude_max_20x"),
        weighed("extra", "pro", "")},
       "",
       "Chose \"work\": the most room for its plan (Pro): 5h 40% \u00b7 week 10%",
       "work"},
      {"a window whose reset time has passed counts as unused",
       {{"home", {"96", later, "10"}},
        {"work", {"20", later, "10"}},
        {"spare", {"100", past, "10"}},
        {"extra", {"100", later, "10"}}},
       {},
       "",
       "Chose \"spare\": the most room: 5h 0% \u00b7 week 10%",
       "spare"},
      {"an account never seen ranks after those with room",
       {{"home", {"96", later, "10"}},
        {"work", {"100", later, "10"}},
        {"spare", {"80", later, "10"}}},
       {},
       "",
       "Chose \"spare\": the most room: 5h 80% \u00b7 week 10%",
       "spare"},
      {"and before those at the threshold",
       {{"home", {"96", later, "10"}},
        {"work", {"100", later, "10"}},
        {"spare", {"95", later, "10"}}},
       {},
       "",
       "Chose \"extra\": its usage was never seen, and no account seen has room",
       "extra"},
      {"an account left at the threshold in its running window is not chosen again",
       {{"home", {"96", later, "10"}},
        {"work", {"5", later, "10"}},
        {"spare", {"40", later, "10"}},
        {"extra", {"100", later, "10"}}},
       {},
       "{\"at\": " + std::to_string(now - 600) +
           ", \"place\": \"\", \"from\": \"work\", \"to\": \"home\", \"why\": \"fiveHour\", "
           "\"used\": 96}\n",
       "Chose \"spare\": the most room: 5h 40% \u00b7 week 10%",
       "spare"},
      {"ties go to the lower weekly use",
       {{"home", {"96", later, "10"}},
        {"work", {"50", later, "20"}},
        {"spare", {"50", later, "15"}},
        {"extra", {"100", later, "10"}}},
       {},
       "",
       "Chose \"spare\": the most room: 5h 50% \u00b7 week 15%",
       "spare"},
      {"then to the earlier reset",
       {{"home", {"96", later, "10"}},
        {"work", {"50", later, "20"}},
        {"spare", {"50", soon, "20"}},
        {"extra", {"100", later, "10"}}},
       {},
       "",
       "Chose \"spare\": the most room: 5h 50% \u00b7 week 20%",
       "spare"},
      {"the live account with the most room stays",
       {{"home", {"30", later, "10"}},
        {"work", {"97", later, "42"}},
        {"spare", {"100", later, "10"}}},
       {},
       "",
       "Staying on \"home\": it has the most room: 5h 30% \u00b7 week 10%",
       "home"},
      {"no account with room: until when, and which",
       {{"home", {"97", later, "10"}},
        {"work", {"100", soon, "10"}},
        {"spare", {"99", later, "10"}},
        {"extra", {"10", later, "99"}}},
       {},
       "",
       "Staying on \"home\": no account with room until " + clockOf(soon) + " (work)",
       "home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Login* l : {&mine, &work, &spare, &extra}) {
      auto plan = c.plans.find(l->name);
      saveProfile(plan == c.plans.end() ? *l : plan->second);
    }
    setLive(mine);
    std::string text = "{";
    for (const auto& [who, f] : c.figures) {
      if (text.size() > 1) text += ", ";
      text += "\"uuid-" + who + "\": {\"fiveHour\": {\"used\": " + f.five +
              ", \"resetsAt\": " + f.fiveResets + "}, \"sevenDay\": {\"used\": " + f.week +
              ", \"resetsAt\": " + later + "}, \"seen\": 1}";
    }
    writeFile(home.at(".yavhome/usage.json"), text + "}");
    writeFile(home.at(".yavhome/rotations.log"), c.log);
    RunResult r = yav({"next"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.out);
    EXPECT_EQ(readFile(credentialsPath()), readFile(profileFile(c.live, "credentials.json")));
    expectTokens("home", mine);
  }
}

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
  // Another terminal's session of spare shares the folder it is in now.
  RunResult joined = yav({"run", "spare", "exit", "0"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(claude.configDirs().back(), folder("work"));
  EXPECT_EQ(readFile(inFolder("work", ".credentials.json")), spare.credentials);
  EXPECT_FALSE(fileExists(home.at(".yavhome/sessions/spare")));
  RunResult listed = yav({"ls", "--json"});
  EXPECT_NE(listed.out.find("\"name\": \"spare\",\n      \"email\": \"spare@example.com\",\n"
                            "      \"organization\": null,\n      \"plan\": \"Pro\",\n"
                            "      \"live\": false,"),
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

// A logout after a move ends the session logged out as the account it was
// moved to, whose tokens it took; the account it left has its newest
// tokens, whole, in its profile, and is neither blamed nor offered for
// removal. Claude Code's logout takes the account out of the config too.
TEST_F(Rotation, ALogoutAfterAMoveNamesTheAccountItTook) {
  keepFigures({{"home", 1}, {"work", 96}, {"spare", 30}, {"extra", 50}});
  auto session = start({"run", "work", "refresh", "work2", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  RunResult moved = yavWith({"next"}, inside("work"));
  ASSERT_EQ(moved.status, 0) << moved.err;
  ASSERT_EQ(accountIn("work"), "uuid-spare");
  yavtest::removeAll(inFolder("work", ".credentials.json"));
  writeFile(inFolder("work", ".claude.json"), "{\"hasCompletedOnboarding\": true}");

  claude.release("held");
  const RunResult& ended = session->wait();
  EXPECT_EQ(ended.status, 0) << ended.err;
  const std::string told =
      "The session of \"spare\" ended logged out. The profile still holds its tokens from "
      "before, which the logout may have revoked: run 'yav login spare' to log in again, or "
      "'yav rm spare'\n";
  EXPECT_TRUE(ended.out.ends_with(told)) << ended.out;
  EXPECT_EQ(ended.out.find("'yav rm work'"), std::string::npos) << ended.out;
  expectTokens("work", makeLogin("work", 2));
  expectTokens("spare", spare);
}

// A move killed between its renames, after which Claude Code in the
// session refreshes the tokens it now has: the config the move staged says
// they are the target's, so they go to its profile when the session ends,
// and nothing is kept as unknown.
TEST_F(Rotation, AMoveCutOffBetweenItsRenamesKeepsTheTargetsRefresh) {
  keepFigures({{"home", 99}, {"work", 96}, {"spare", 30}, {"extra", 50}});
  auto session = start({"run", "work", "wait", "held", "refresh", "spare2"});
  ASSERT_TRUE(claude.started("held"));
  std::map<std::string, std::string> env = inside("work");
  env["YAV_TEST_KILL_AT"] = "between-renames";
  ASSERT_NE(yavWith({"next"}, env).status, 0);
  ASSERT_EQ(readFile(inFolder("work", ".credentials.json")), spare.credentials);
  ASSERT_EQ(accountIn("work"), "uuid-work");

  claude.release("held");
  EXPECT_EQ(session->wait().status, 0) << session->wait().err;
  expectTokens("spare", makeLogin("spare", 2));
  expectTokens("work", work);
  EXPECT_FALSE(fileExists(inFolder("work", ".credentials.json")));
  EXPECT_FALSE(fileExists(home.at(".yavhome/kept")));
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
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
      {"every idle account at its limit, the live one with room",
       {{"home", 1}, {"work", 100}, {"spare", 100}, {"extra", 100}},
       0,
       "Staying on \"work\": the accounts with room are in use elsewhere (home)\n",
       ""},
      {"the session's own account has the most room",
       {{"home", 1}, {"work", 50}, {"spare", 100}, {"extra", 100}},
       0,
       "Staying on \"work\": it has the most room: 5h 50%\n",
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

// A session started from a terminal whose Claude Code keeps its files in a
// CLAUDE_CONFIG_DIR keeps clear of the account live there, though its own
// CLAUDE_CONFIG_DIR is its folder.
TEST_F(Rotation, ASessionKeepsClearOfTheLiveFilesItWasStartedFrom) {
  liveIn("cfg", spare);
  keepFigures({{"home", 80}, {"work", 96}, {"spare", 1}, {"extra", 50}});
  auto session = startFrom("held", home.at("cfg"));
  ASSERT_TRUE(claude.started("held"));
  expectNextMovesTo("extra");
  EXPECT_EQ(readFile(home.at("cfg/.credentials.json")), spare.credentials);
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// Every terminal that starts or joins a session notes its own live files,
// where its CLAUDE_CONFIG_DIR leads from the folder it was in then: a
// relative one still leads there after the shell has moved on, and a
// terminal that joins from another place adds to the note. yav next keeps
// clear of the account live in each.
TEST_F(Rotation, ASessionKeepsClearOfTheLiveFilesOfEveryTerminalInIt) {
  liveIn("cfg", spare);
  liveIn("cfg2", extra);
  keepFigures({{"home", 80}, {"work", 96}, {"spare", 1}, {"extra", 2}});
  auto started = startFrom("first", "cfg", home.path());
  ASSERT_TRUE(claude.started("first"));
  auto joined = startFrom("second", home.at("cfg2"));
  ASSERT_TRUE(claude.started("second"));
  // From a folder where "cfg" is nothing.
  expectNextMovesTo("home");
  EXPECT_EQ(readFile(home.at("cfg/.credentials.json")), spare.credentials);
  EXPECT_EQ(readFile(home.at("cfg2/.credentials.json")), extra.credentials);
  claude.release("first");
  claude.release("second");
  EXPECT_EQ(started->wait().status, 0);
  EXPECT_EQ(joined->wait().status, 0);
}

// An account in another session is passed over under whatever profile
// names it: by the account, not by the name.
TEST_F(Rotation, AnAccountInAnotherSessionIsPassedOverUnderAnyName) {
  saveProfile(spare, "twin");
  keepFigures({{"home", 80}, {"work", 96}, {"spare", 1}, {"extra", 50}});
  auto other = start({"run", "spare", "wait", "other"});
  ASSERT_TRUE(claude.started("other"));
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  expectNextMovesTo("extra");
  claude.release("other");
  claude.release("held");
  EXPECT_EQ(other->wait().status, 0);
  EXPECT_EQ(session->wait().status, 0);
}

// The status line of a moved session names its new account and keeps the
// figures under it; the previous account's last figures, which the session
// still hands over until its next answer, stay the previous account's.
TEST_F(Rotation, TheStatusLineFollowsTheMovedSession) {
  keepFigures({{"spare", 5}, {"extra", 50}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  auto input = [&](const std::string& five) {
    return "{\"session_id\": \"s\", \"rate_limits\": {\"five_hour\": {\"used_percentage\": " +
           five + ", \"resets_at\": " + later + "}}}\n";
  };
  RunResult line = yavWith({"statusline"}, inside("work"), input("96"));
  EXPECT_EQ(line.out.rfind("work \u00b7 Pro \u00b7 5h 96%", 0), 0u) << line.out;
  ASSERT_EQ(yavWith({"next"}, inside("work")).status, 0);

  line = yavWith({"statusline"}, inside("work"), input("96"));
  EXPECT_EQ(line.out, "work \u2192 spare \u00b7 Pro\n");
  line = yavWith({"statusline"}, inside("work"), input("7"));
  EXPECT_EQ(line.out.rfind("spare \u00b7 Pro \u00b7 5h 7%", 0), 0u) << line.out;
  const std::string kept = readFile(home.at(".yavhome/usage.json"));
  EXPECT_NE(kept.find("\"uuid-work\": {\"fiveHour\": {\"used\": 96"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"uuid-spare\": {\"fiveHour\": {\"used\": 7"), std::string::npos) << kept;
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

TEST_F(AutoRotation, TheSettingIsShownChangedAndChecked) {
  RunResult shown = yav({"auto"});
  EXPECT_EQ(shown.out,
            "Automatic rotation is on: a session moves to the account with the most room when "
            "its 5-hour or weekly use reaches 95%.\n");
  RunResult at = yav({"auto", "on", "--at", "90"});
  EXPECT_EQ(at.status, 0) << at.err;
  EXPECT_NE(at.out.find("reaches 90%."), std::string::npos) << at.out;
  // The language choice stays beside it, and the language command keeps it.
  ASSERT_EQ(yav({"lang", "vi"}).status, 0);
  EXPECT_EQ(readFile(home.at(".yavhome/config.json")),
            "{\n  \"language\": \"vi\",\n  \"autoRotate\": true,\n  \"autoAt\": 90\n}\n");
  ASSERT_EQ(yav({"lang", "auto"}).status, 0);
  RunResult off = yav({"auto", "off"});
  EXPECT_EQ(off.out, "Automatic rotation is off.\n");
  EXPECT_EQ(readFile(home.at(".yavhome/config.json")), "{\n  \"autoAt\": 90\n}\n");

  const std::vector<std::string> bad[] = {{"auto", "maybe"},
                                          {"auto", "on", "--at", "0"},
                                          {"auto", "on", "--at", "101"},
                                          {"auto", "on", "--at", "9x"},
                                          {"auto", "on", "--at"},
                                          {"auto", "off", "--at", "5"},
                                          {"auto", "on", "--at", "5", "--at", "6"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.back());
    RunResult r = yav(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("yav: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(readFile(home.at(".yavhome/config.json")), "{\n  \"autoAt\": 90\n}\n");
}

TEST_F(AutoRotation, OffChangesNothing) {
  ASSERT_EQ(yav({"auto", "off"}).status, 0);
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  RunResult line = statusline("99", inside("work"));
  EXPECT_EQ(line.out.rfind("work \u00b7 Pro \u00b7 5h 99%", 0), 0u) << line.out;
  EXPECT_EQ(yavWith({"next", "--auto"}, inside("work")).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(accountIn("work"), "uuid-work");
  EXPECT_EQ(log(), "");
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// One move for each crossing of the threshold: not for figures under it,
// not again for the same crossing, and the line says where the session
// went until the new account's first answer.
TEST_F(AutoRotation, TheStatusLineMovesTheSessionOncePerCrossing) {
  keepFigures({{"spare", 10}, {"extra", 40}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));

  RunResult below = statusline("94", inside("work"));
  EXPECT_EQ(below.out.find("\u2192"), std::string::npos) << below.out;
  RunResult crossed = statusline("95", inside("work"));
  EXPECT_NE(crossed.out.find(" \u00b7 \u2192 spare\n"), std::string::npos) << crossed.out;
  ASSERT_TRUE(eventually([&] { return accountIn("work") == "uuid-spare"; }));
  ASSERT_TRUE(eventually([&] { return lines(log()) == 1; }));
  EXPECT_NE(log().find("\"place\": \"work\", \"from\": \"work\", \"to\": \"spare\", \"why\": "
                       "\"fiveHour\", \"used\": 95}"),
            std::string::npos)
      << log();

  // Until its next answer the session hands over work's figures, which
  // stay work's, start nothing, and show the move.
  for (int i = 0; i < 2; ++i) {
    RunResult after = statusline("95", inside("work"));
    EXPECT_EQ(after.out, "work \u2192 spare \u00b7 Pro\n");
  }
  RunResult answered = statusline("11", inside("work"));
  EXPECT_EQ(answered.out.rfind("spare \u00b7 Pro \u00b7 5h 11%", 0), 0u) << answered.out;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lines(log()), 1u) << log();
  EXPECT_EQ(accountIn("work"), "uuid-spare");

  RunResult shown = yav({"auto"});
  EXPECT_NE(shown.out.find("Last moves:\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("  work \u2192 spare (5h 95%) in the session of \"work\"\n"),
            std::string::npos)
      << shown.out;
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// With no account to go to, the line says which has room first, and when,
// for as long as that holds; once that account has room the move is tried
// again, and made.
TEST_F(AutoRotation, NoAccountWithRoomIsSaidUntilOneHasRoomAndThenItMoves) {
  keepFigures({{"spare", 100}, {"extra", 100}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  RunResult crossed = statusline("97", inside("work"));
  const std::string note = " \u00b7 no account with room until " + clockOf(later) + " (extra)\n";
  EXPECT_NE(crossed.out.find(note), std::string::npos) << crossed.out;
  EXPECT_EQ(crossed.out.find("\u2192"), std::string::npos) << crossed.out;
  ASSERT_TRUE(eventually([&] { return lines(log()) == 1; }));
  EXPECT_NE(log().find("\"to\": \"\", \"why\": \"fiveHour\", \"used\": 97, \"free\": \"extra\""),
            std::string::npos)
      << log();
  for (const char* five : {"98", "98", "99"}) {
    RunResult again = statusline(five, inside("work"));
    EXPECT_NE(again.out.find(note), std::string::npos) << again.out;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lines(log()), 1u) << "the same try noted again:\n" << log();
  EXPECT_EQ(accountIn("work"), "uuid-work");

  // extra's window starts afresh: the next figure tries again, and moves.
  const std::string past = std::to_string(std::time(nullptr) - 60);
  std::string text = readFile(home.at(".yavhome/usage.json"));
  text.replace(text.find(later, text.find("uuid-extra")), later.size(), past);
  writeFile(home.at(".yavhome/usage.json"), text);
  std::string had = log();
  had.replace(had.find("\"until\": " + later), 9 + later.size(), "\"until\": " + past);
  writeFile(home.at(".yavhome/rotations.log"), had);
  RunResult retried = statusline("99", inside("work"));
  EXPECT_NE(retried.out.find(" \u00b7 \u2192 extra\n"), std::string::npos) << retried.out;
  EXPECT_TRUE(eventually([&] { return accountIn("work") == "uuid-extra"; }));
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// The only account with room is live, which a session cannot take: the
// line says so, and once the live files are on another account the move
// is tried again, and made.
TEST_F(AutoRotation, AnAccountWithRoomInUseElsewhereIsTakenOnceFree) {
  keepFigures({{"home", 10}, {"spare", 100}, {"extra", 100}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  RunResult crossed = statusline("97", inside("work"));
  EXPECT_NE(crossed.out.find(" \u00b7 the accounts with room are in use (home)\n"),
            std::string::npos)
      << crossed.out;
  ASSERT_TRUE(eventually([&] { return lines(log()) == 1; }));
  RunResult shown = yav({"auto"});
  EXPECT_NE(shown.out.find("  work: the accounts with room are in use (home) (5h 97%) in the "
                           "session of \"work\"\n"),
            std::string::npos)
      << shown.out;
  RunResult again = statusline("98", inside("work"));
  EXPECT_NE(again.out.find("in use (home)"), std::string::npos) << again.out << log();

  ASSERT_EQ(yav({"extra"}).status, 0);
  RunResult freed = statusline("98", inside("work"));
  EXPECT_NE(freed.out.find(" \u00b7 \u2192 home\n"), std::string::npos) << freed.out;
  EXPECT_TRUE(eventually([&] { return accountIn("work") == "uuid-home"; }));
  expectTokens("home", mine);
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// Claude Code hands the status line 100 when a request is refused for the
// account's 5-hour limit: a crossing like any other. That message was not
// sent, and the line says to send it again until the next answer.
TEST_F(AutoRotation, ALimitReachedOutrightIsACrossingAndAsksToSendAgain) {
  keepFigures({{"spare", 10}, {"extra", 40}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  statusline("60", inside("work"));
  RunResult refused = statusline("100", inside("work"));
  EXPECT_NE(refused.out.find(" \u00b7 \u2192 spare \u00b7 message not sent: send it again\n"),
            std::string::npos)
      << refused.out;
  EXPECT_TRUE(eventually([&] { return accountIn("work") == "uuid-spare"; }));
  EXPECT_EQ(statusline("100", inside("work")).out,
            "work \u2192 spare \u00b7 Pro \u00b7 message not sent: send it again\n");
  RunResult answered = statusline("11", inside("work"));
  EXPECT_EQ(answered.out.find("send it again"), std::string::npos) << answered.out;
  // Vietnamese says the same.
  std::map<std::string, std::string> vietnamese = inside("work");
  vietnamese["YAV_LANG"] = "vi";
  RunResult vi = statusline("100", vietnamese);
  EXPECT_NE(vi.out.find("tin nhắn chưa được gửi: hãy gửi lại"), std::string::npos) << vi.out;
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// On the live files the move is a switch, which every Claude Code there
// follows; an account the person switched to by hand while it was over the
// threshold stays.
TEST_F(AutoRotation, TheLiveFilesMoveButNotAwayFromAHandSwitch) {
  keepFigures({{"home", 96}, {"spare", 10}, {"extra", 40}});
  RunResult chosen = statusline("96", {});
  EXPECT_EQ(chosen.out.find("\u2192"), std::string::npos) << chosen.out;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(readFile(credentialsPath()), mine.credentials);

  ASSERT_EQ(yav({"work"}).status, 0);
  statusline("20", {});
  RunResult crossed = statusline("95", {});
  EXPECT_NE(crossed.out.find(" \u00b7 \u2192 spare\n"), std::string::npos) << crossed.out;
  EXPECT_TRUE(eventually([&] { return readFile(credentialsPath()) == spare.credentials; }));
  EXPECT_TRUE(eventually([&] { return lines(log()) == 1; }));
  expectTokens("work", work);
  EXPECT_NE(log().find("\"place\": \"\", \"from\": \"work\", \"to\": \"spare\""), std::string::npos)
      << log();
}

// The status line returns within its usual time when it starts a move,
// even one that must wait for another yav: it never waits for the move. A
// second look at the same crossing meanwhile starts nothing, and a second
// move started meanwhile leaves it to the first.
TEST_F(AutoRotation, TheStatusLineNeverWaitsForTheMove) {
  keepFigures({{"spare", 10}, {"extra", 40}});
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  using Clock = std::chrono::steady_clock;
  auto timed = [&](const std::string& five) {
    Clock::time_point begin = Clock::now();
    RunResult r = statusline(five, inside("work"));
    EXPECT_EQ(r.status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
  };
  long long usual = 0;
  for (int i = 0; i < 5; ++i) usual = std::max<long long>(usual, timed(std::to_string(80 + i)));

  long long starting = 0;
  {
    // Another yav holds the run lock for two seconds.
    yavtest::HeldFile busy(home.at(".yavhome/yav.lock"), 2000);
    ASSERT_TRUE(busy.began()) << busy.report();
    starting = timed("96");
    timed("97");
    RunResult second = yavWith({"next", "--auto"}, inside("work"));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(accountIn("work"), "uuid-work");
    busy.wait();
  }
  std::cout << "status line: " << usual / 1000.0 << " ms at most without a move, "
            << starting / 1000.0 << " ms starting one\n";
  EXPECT_LT(starting, usual + 1'000'000);
  EXPECT_TRUE(eventually([&] { return accountIn("work") == "uuid-spare"; }));
  EXPECT_TRUE(eventually([&] { return lines(log()) == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lines(log()), 1u) << log();
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// The move the status line queued is for the crossing it saw: a switch the
// person made meanwhile wins, even to an account over the threshold too.
TEST_F(AutoRotation, AQueuedMoveDoesNothingAfterAHandSwitch) {
  keepFigures({{"home", 96}, {"work", 97}, {"spare", 10}});
  ASSERT_EQ(yav({"work"}).status, 0);
  RunResult late = yav({"next", "--auto", "uuid-home", "fiveHour"});
  EXPECT_EQ(late.status, 0) << late.err;
  EXPECT_EQ(late.out, "");
  EXPECT_EQ(readFile(credentialsPath()), work.credentials);
  EXPECT_EQ(log(), "");
  // The crossing of the account that is there still moves it.
  RunResult own = yav({"next", "--auto", "uuid-work", "fiveHour"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(readFile(credentialsPath()), spare.credentials);
  expectTokens("work", work);
}

// After a move the session may still hand over the account it left, with a
// figure that grew since: that account's window, by its reset time, and
// never the new account's crossing.
TEST_F(AutoRotation, TheLeftAccountsLateFiguresStayItsOwn) {
  const std::string spareResets = std::to_string(std::time(nullptr) + 7200);
  writeFile(home.at(".yavhome/usage.json"),
            "{\"uuid-spare\": {\"fiveHour\": {\"used\": 10, \"resetsAt\": " + spareResets +
                "}, \"seen\": 1}, \"uuid-extra\": {\"fiveHour\": {\"used\": 40, \"resetsAt\": " +
                spareResets + "}, \"seen\": 1}}");
  auto session = start({"run", "work", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  statusline("90", inside("work"));
  statusline("96", inside("work"));
  ASSERT_TRUE(eventually([&] { return accountIn("work") == "uuid-spare"; }));
  ASSERT_TRUE(eventually([&] { return lines(log()) == 1; }));

  for (const char* five : {"97", "98"}) {
    RunResult late = statusline(five, inside("work"));
    EXPECT_EQ(late.out, "work \u2192 spare \u00b7 Pro\n") << five;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lines(log()), 1u) << log();
  EXPECT_EQ(accountIn("work"), "uuid-spare");
  const std::string kept = readFile(home.at(".yavhome/usage.json"));
  EXPECT_NE(kept.find("\"uuid-work\": {\"fiveHour\": {\"used\": 98"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"uuid-spare\": {\"fiveHour\": {\"used\": 10"), std::string::npos) << kept;

  // spare's own answer, in its own window.
  RunResult own = yavWith({"statusline"}, inside("work"),
                          "{\"session_id\": \"s\", \"rate_limits\": {\"five_hour\": "
                          "{\"used_percentage\": 12, \"resets_at\": " +
                              spareResets + "}}}\n");
  EXPECT_EQ(own.out.rfind("spare \u00b7 Pro \u00b7 5h 12%", 0), 0u) << own.out;
  claude.release("held");
  EXPECT_EQ(session->wait().status, 0);
}

// Claude Code that yav run started on the live files works on them like
// any other there: yav next typed in it, and its account's crossing, move
// the live files, its own among them. From another terminal a switch by
// hand is still refused while it runs.
TEST_F(AutoRotation, YavRunOfTheLiveAccountMovesTheLiveFiles) {
  keepFigures({{"work", 50}, {"spare", 10}, {"extra", 40}});
  RunResult off = yav({"auto", "off"});
  ASSERT_EQ(off.status, 0) << off.err;
  auto typed = start({"run", "home", "next", "wait", "typed"});
  ASSERT_TRUE(claude.started("typed"));
  EXPECT_EQ(claude.nextSaid().rfind("Chose \"spare\": the most room: 5h 10%", 0), 0u)
      << claude.nextSaid();
  EXPECT_NE(claude.nextSaid().find("Switched to \"spare\""), std::string::npos);
  EXPECT_EQ(readFile(credentialsPath()), spare.credentials);
  expectTokens("home", mine);
  RunResult outside = yav({"work"});
  EXPECT_EQ(outside.status, 1);
  EXPECT_NE(outside.err.find("in another terminal"), std::string::npos) << outside.err;
  claude.release("typed");
  EXPECT_EQ(typed->wait().status, 0);

  ASSERT_EQ(yav({"auto", "on"}).status, 0);
  ASSERT_EQ(yav({"home"}).status, 0);
  auto crossing = start({"run", "home", "wait", "held"});
  ASSERT_TRUE(claude.started("held"));
  statusline("80", {});
  RunResult crossed = statusline("96", {});
  EXPECT_NE(crossed.out.find(" \u00b7 \u2192 spare\n"), std::string::npos) << crossed.out;
  EXPECT_TRUE(eventually([&] { return readFile(credentialsPath()) == spare.credentials; }));
  EXPECT_TRUE(eventually([&] { return lines(log()) == 2; })) << log();
  expectTokens("home", mine);
  claude.release("held");
  EXPECT_EQ(crossing->wait().status, 0);
}

}  // namespace
