// A switch that dies at any of its steps, after which Claude Code refreshes
// whatever tokens are live: the next run tells from what is on disk whether
// the login was replaced, loses no account's newest tokens, and no command
// names an account whose tokens are not the live ones.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/hold.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;

// The account whose tokens these are, and their generation, as makeLogin
// writes them.
std::string ownerOf(const std::string& credentials) {
  const std::string mark = "test-access-";
  std::size_t at = credentials.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  std::size_t end = credentials.find('-', at);
  return end == std::string::npos ? "" : credentials.substr(at, end - at);
}

class CutOff : public yavtest::ClaudeHome {
 protected:
  std::map<std::string, int> gen = {{"home", 1}, {"work", 1}};

  void SetUp() override {
    ClaudeHome::SetUp();
    saveProfile(makeLogin("home"));
    saveProfile(makeLogin("work"));
    setLive(makeLogin("home"));
  }

  std::string newest(const std::string& who) { return makeLogin(who, gen[who]).credentials; }

  // `yav <target>`, dying outright at the named moment.
  void killedSwitch(const std::string& target, const std::string& moment) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {target});
    opts.env["YAV_TEST_KILL_AT"] = moment;
    yavtest::RunResult r = yavtest::runYav(opts);
    ASSERT_NE(r.status, 0) << "the switch was not stopped at " << moment << "\n" << r.out;
  }

  // Claude Code refreshes the live tokens: the new ones belong to whoever
  // the refresh token was issued to, whatever the config names.
  void refresh() {
    std::string owner = ownerOf(yavtest::readFile(credentialsPath()));
    ASSERT_TRUE(gen.count(owner)) << "credentials file torn";
    ++gen[owner];
    yavtest::writeFile(credentialsPath(), newest(owner));
  }

  std::string liveAccount() {
    std::string config = yavtest::readFile(configPath());
    for (const auto& [who, g] : gen) {
      if (config.find("\"uuid-" + who + "\"") != std::string::npos) return who;
    }
    return "";
  }

  bool heldSomewhere(const std::string& credentials) {
    if (yavtest::readFile(credentialsPath()) == credentials) return true;
    for (const char* dir : {".yavhome/profiles/home", ".yavhome/profiles/work", ".yavhome/kept"}) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(home.at(dir), ec)) {
        if (yavtest::readFile(e.path().string()) == credentials) return true;
      }
    }
    return false;
  }

  // The status line of fifty Claude Codes at once.
  std::vector<yavtest::RunResult> statusLines(const std::string& input) {
    std::vector<yavtest::RunResult> results(50);
    std::vector<std::thread> runs;
    for (yavtest::RunResult& r : results) {
      runs.emplace_back([&] { r = yav({"statusline"}, input); });
    }
    for (std::thread& t : runs) t.join();
    return results;
  }

  void expectNothingLost() {
    for (const auto& [who, g] : gen) {
      EXPECT_TRUE(heldSomewhere(newest(who))) << "the newest tokens of " << who << " are lost";
      EXPECT_EQ(ownerOf(yavtest::readFile(profileFile(who, "credentials.json"))), who)
          << who << "'s profile holds another account's tokens";
    }
  }
};

TEST_F(CutOff, KilledAtEachStepThenRefreshedIsPutRightOnEvidence) {
  // What Claude Code does before the next run: refreshes the live tokens,
  // or logs in anew as the account the switch was leaving, writing both
  // files as it does.
  enum class Since { Refresh, LogIn };
  struct Case {
    std::string moment;
    std::vector<std::string> next;
    std::string live;  // the account logged in afterwards
    bool liveNewest;   // with its newest tokens
    bool saved;        // which its profile holds too
    Since since = Since::Refresh;
  };
  // Before the credentials are replaced the switch never happened, and the
  // refresh was the account being left; from then on it is finished, and
  // the refresh was the target's: the config the switch staged, left
  // between the renames, says whose the credentials are, unless Claude
  // Code has written the config since.
  const Case cases[] = {
      {"staged", {"ls"}, "home", true, false},
      {"staged", {"home"}, "home", true, true},
      {"staged", {"work"}, "work", true, true},
      {"noted", {"ls"}, "home", true, true},
      {"noted", {"home"}, "home", true, true},
      {"noted", {"work"}, "work", true, true},
      {"noted", {"lang", "en"}, "home", true, true},
      {"between-renames", {"ls"}, "work", true, true},
      {"between-renames", {"home"}, "home", true, true},
      {"between-renames", {"work"}, "work", true, true},
      {"between-renames", {"current"}, "work", true, true},
      {"between-renames", {"ls"}, "work", true, true, Since::LogIn},
      {"between-renames", {"home"}, "home", false, false, Since::LogIn},
      {"replaced", {"ls"}, "work", true, false},
      {"replaced", {"home"}, "home", true, true},
      {"replaced", {"work"}, "work", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment + ", then yav " + c.next[0] +
                 (c.since == Since::LogIn ? ", logged in meanwhile" : ""));
    for (const char* left :
         {".yavhome", ".claude", ".claude.lock", ".claude.json.lock", ".claude.json.yav.tmp"}) {
      yavtest::removeAll(home.at(left));
    }
    gen = {{"home", 1}, {"work", 1}};
    SetUp();

    killedSwitch("work", c.moment);
    if (c.since == Since::Refresh) {
      refresh();
    } else {
      ++gen["home"];
      yavtest::writeFile(credentialsPath(), newest("home"));
      const std::string fresh = configPath() + ".tmp.claude";
      yavtest::writeFile(fresh, configOf(makeLogin("home")));
      std::filesystem::rename(fresh, configPath());
    }
    yavtest::RunResult r = yav(c.next);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("cut off halfway"), std::string::npos) << r.out;

    EXPECT_EQ(liveAccount(), c.live);
    std::string creds = yavtest::readFile(credentialsPath());
    EXPECT_EQ(ownerOf(creds), c.live) << "the login is split";
    if (c.liveNewest) {
      EXPECT_EQ(creds, newest(c.live));
    }
    if (c.saved) {
      EXPECT_EQ(yavtest::readFile(profileFile(c.live, "credentials.json")), newest(c.live));
    }
    expectNothingLost();
    EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav-switch"));
    // Only the tokens of a login made since cannot be told to be anyone's.
    EXPECT_EQ(yavtest::fileExists(home.at(".yavhome/kept")), c.since == Since::LogIn) << r.out;
  }
}

TEST_F(CutOff, NoteNamingNoProfileIsReportedAndLeftAlone) {
  // A login outside the profiles folder that a planted note could lead to.
  Login planted = makeLogin("planted");
  for (const char* dir : {"planted", ".yavhome/planted"}) {
    yavtest::makeDirs(home.at(dir));
    yavtest::writeFile(home.at(dir) + "/credentials.json", planted.credentials);
    yavtest::writeFile(home.at(dir) + "/account.json", planted.account);
  }
  const std::string note = credentialsPath() + ".yav-switch";
  const std::string notes[] = {
      R"({"to": "../../planted"})",
      R"({"to": "../planted"})",
      R"({"to": "work/../../planted"})",
      R"({"to": ")" + home.at("planted") + R"("})",
      R"({"to": "gone"})",
      R"({"to": ""})",
      R"({})",
      "not a note",
  };
  for (const std::string& text : notes) {
    SCOPED_TRACE(text);
    setLive(makeLogin("home"));
    yavtest::writeFile(note, text);
    // Switching to the live account changes nothing, so the note stays.
    yavtest::RunResult r = yav({"home"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The note of a switch at " + note + " names no saved account"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(yavtest::readFile(note), text);
    EXPECT_EQ(yavtest::readFile(credentialsPath()), makeLogin("home").credentials);
    EXPECT_EQ(liveAccount(), "home");
    // Nor do the commands that only look take it for a switch.
    r = yav({"current"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("home\t", 0), 0u) << r.out;
  }
}

// Claude Code's files stay busy after a switch cut off between its renames:
// work's tokens stand beside home's account.
TEST_F(CutOff, CommandsThatLookNeverNameTheAccountBesideAnothersTokens) {
  killedSwitch("work", "between-renames");
  ASSERT_EQ(ownerOf(yavtest::readFile(credentialsPath())), "work");
  ASSERT_EQ(liveAccount(), "home");
  // The killed run's lock folders are taken over as Claude Code's, fresh.
  for (const char* lock : {".claude/.oauth_refresh.lock", ".claude.lock",
                           ".claude/.storage-write.lock", ".claude.json.lock"}) {
    yavtest::removeAll(home.at(lock));
  }
  // Made a second later, its stamp is none the killed run noted.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  yavtest::makeDirs(home.at(".claude.json.lock"));

  const std::string statusInput = R"({"rate_limits": {"five_hour": {"used_percentage": 42}}})";
  struct Case {
    std::vector<std::string> args;
    std::string says;   // how the output tells of the cut-off switch
    std::string never;  // how it would name home as logged in
  };
  const Case cases[] = {
      {{"current"}, "A switch to work was cut off halfway", "home\t"},
      {{"ls"}, "A switch to work was cut off halfway", "\u2502 * \u2502"},
      {{"lang", "en"}, "A switch to work was cut off halfway", "home"},
      {{"current", "--json"}, "\"cutOffSwitch\": \"work\"", "\"home"},
      {{"ls", "--json"}, "\"cutOffSwitch\": \"work\"", "\"live\": true"},
      {{"statusline"}, "switch to work cut off", "home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    yavtest::RunResult r = yav(c.args, c.args[0] == "statusline" ? statusInput : "");
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find(c.never), std::string::npos) << r.out;
  }
  EXPECT_EQ(ownerOf(yavtest::readFile(credentialsPath())), "work");
  EXPECT_EQ(liveAccount(), "home");
  // Many Claude Codes ask at once; none of them keeps figures under home's
  // name for work's tokens.
  for (const yavtest::RunResult& r : statusLines(statusInput)) {
    EXPECT_EQ(r.out.rfind("switch to work cut off", 0), 0u) << r.out;
  }
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/usage.json")));

  // Once Claude Code lets go, the next command that looks finishes it.
  yavtest::removeAll(home.at(".claude.json.lock"));
  yavtest::RunResult r = yav({"current"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Finished a switch to work that was cut off"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("work\twork@example.com"), std::string::npos) << r.out;
  EXPECT_EQ(liveAccount(), "work");
  EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav-switch"));
  // From then on the figures are work's alone.
  for (const yavtest::RunResult& r : statusLines(statusInput)) {
    EXPECT_EQ(r.out.rfind("work", 0), 0u) << r.out;
  }
  std::string figures = yavtest::readFile(home.at(".yavhome/usage.json"));
  EXPECT_NE(figures.find("uuid-work"), std::string::npos) << figures;
  EXPECT_EQ(figures.find("uuid-home"), std::string::npos) << figures;
}

// A command that changes logins puts a switch cut off halfway right
// before it reads them, waiting for Claude Code's locks as a switch does:
// it then acts on the account whose tokens are live, never on the one a
// config names beside another's tokens.
TEST_F(CutOff, CommandsThatChangeLoginsFinishTheSwitchFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  };
  const Case cases[] = {
      {{"rm", "work"}, "y\n", "Delete profile \"work\"?"},
      {{"logout"}, "y\n", "work@example.com"},
      {{"run", "work", "--version"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    for (const char* left : {".yavhome", ".claude", ".claude.lock", ".claude.json.lock"}) {
      yavtest::removeAll(home.at(left));
    }
    gen = {{"home", 1}, {"work", 1}};
    SetUp();
    killedSwitch("work", "between-renames");
    for (const char* lock : {".claude/.oauth_refresh.lock", ".claude.lock",
                             ".claude/.storage-write.lock", ".claude.json.lock"}) {
      yavtest::removeAll(home.at(lock));
    }
    refresh();
    // Claude Code holds its config lock for a moment: too long for the quick
    // finish of a look, not for a command that changes logins.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    yavtest::makeDirs(home.at(".claude.json.lock"));
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      yavtest::removeAll(home.at(".claude.json.lock"));
    });
    yavtest::RunResult r = yav(c.args, c.input);
    release.join();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Finished a switch to work that was cut off"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("home@example.com"), std::string::npos) << r.out;
    EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav-switch"));
    // home's only copy is its profile, untouched; work was the live one.
    EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), newest("home"));
    EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/sessions/work/claude/.credentials.json")));
    if (c.args[0] == "run") {
      EXPECT_EQ(liveAccount(), "work");
      expectNothingLost();
    }
  }
}

// A note whose profile is gone cannot finish its switch, and the tokens
// beside the config's account may be the noted account's: they are kept
// before anything could file them under the account the config names.
TEST_F(CutOff, TokensBesideANoteOfAGoneProfileAreKeptNotFiled) {
  killedSwitch("work", "between-renames");
  for (const char* lock : {".claude/.oauth_refresh.lock", ".claude.lock",
                           ".claude/.storage-write.lock", ".claude.json.lock"}) {
    yavtest::removeAll(home.at(lock));
  }
  yavtest::removeAll(home.at(".yavhome/profiles/work"));
  refresh();
  const std::string refreshed = yavtest::readFile(credentialsPath());
  yavtest::RunResult r = yav({"home"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("was kept in"), std::string::npos) << r.out;
  EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), newest("home"));
  EXPECT_EQ(yavtest::readFile(credentialsPath()), newest("home"));
  bool kept = false;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(home.at(".yavhome/kept"), ec)) {
    kept = kept || yavtest::readFile(e.path().string()) == refreshed;
  }
  EXPECT_TRUE(kept) << "the refreshed tokens beside the note are lost";
}

// While another yav holds the run lock, a noted switch is that yav's, under
// way: a look says so rather than call it cut off, and still names no
// account. Looks that run at once never take each other for a switch.
TEST_F(CutOff, ASwitchUnderWayIsToldFromOneCutOff) {
  killedSwitch("work", "between-renames");
  const std::string statusInput = R"({"rate_limits": {"five_hour": {"used_percentage": 42}}})";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case underWay[] = {
      {{"current"},
       1,
       "",
       "yav: A switch to work is under way in another yav command; until it ends the logged-in "
       "account cannot be told\n"},
      {{"statusline"}, 0, "switching to work \u00b7 5h 42%\n", ""},
  };
  {
    yavtest::HeldFile held(home.at(".yavhome/yav.lock"), 3000);
    ASSERT_TRUE(held.began()) << held.report();
    for (const Case& c : underWay) {
      SCOPED_TRACE(c.args[0]);
      yavtest::RunResult r = yav(c.args, c.args[0] == "statusline" ? statusInput : "");
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, c.err);
    }
    yavtest::RunResult ls = yav({"ls"});
    EXPECT_EQ(ls.out.rfind("A switch to work is under way in another yav command", 0), 0u)
        << ls.out;
    EXPECT_EQ(ls.out.find("\u2502 * \u2502"), std::string::npos) << ls.out;
    held.wait();
  }
  // With nobody at work on it, it is cut off; the status line does not
  // finish it, however many ask at once.
  for (const yavtest::RunResult& r : statusLines(statusInput)) {
    EXPECT_EQ(r.out, "switch to work cut off: run yav \u00b7 5h 42%\n");
  }
  yavtest::RunResult r = yav({"current"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Finished a switch to work that was cut off"), std::string::npos) << r.out;
}

}  // namespace
