// The status line, the usage column of `yav ls` and `yav next`, through the
// real binary with Claude Code's status-line input as fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "base/fs.hpp"
#include "base/json.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

// The command statusline --install writes for this yav: on Windows a quoted
// path with forward slashes, as Git Bash would take backslashes for escapes.
std::string statusLineCommand() {
  std::string exe = yavtest::yavPath();
  // Elsewhere the path goes in as it is, with neither quotes nor swapped slashes.
  if (!yavtest::kWindows) return exe + " statusline";
  std::replace(exe.begin(), exe.end(), '\\', '/');
  return "\"" + exe + "\" statusline";
}

// The input Claude Code hands its status line, with rate limits when given.
std::string input(const std::string& conversationId, const std::string& limits = "") {
  std::string s = "{\"session_id\": \"" + conversationId +
                  "\", \"model\": {\"display_name\": \"Opus\"}, \"workspace\": "
                  "{\"current_dir\": \"/w\"}, \"version\": \"2.1.346\"";
  if (!limits.empty()) s += ", \"rate_limits\": " + limits;
  return s + "}\n";
}

// The arguments are JSON source text, not values: 42.4 and null go in as they stand, and a caller
// who wants a string brings its own quotes. The weekly reset is fixed at the first second of 2100
// in UTC, so that window stays open while the tests run.
std::string limits(const std::string& fiveUsed, const std::string& fiveResets,
                   const std::string& weekUsed) {
  return "{\"five_hour\": {\"used_percentage\": " + fiveUsed + ", \"resets_at\": " + fiveResets +
         "}, \"seven_day\": {\"used_percentage\": " + weekUsed + ", \"resets_at\": 4102444800}}";
}

// A reset time an hour from now, as seconds and as ISO 8601 text, and how
// the status line shows it in UTC (the tests run with TZ=UTC).
struct Reset {
  // Seconds since the epoch, the form that the kept figures use as well.
  std::int64_t sec;
  std::string iso;
  // The clock time alone when the reset falls on today's UTC date, otherwise with the date in
  // front.
  std::string shown;
};
// The clock is read once, so that all three forms describe the same instant.
Reset inAnHour() {
  std::time_t now = std::time(nullptr);
  std::time_t at = now + 3600;
  // Each result is copied out at once, as gmtime may hand back the same static buffer on the next
  // call.
  std::tm tmAt = *std::gmtime(&at);
  std::tm tmNow = *std::gmtime(&now);
  char iso[32], clock[8], date[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tmAt);
  std::strftime(clock, sizeof clock, "%H:%M", &tmAt);
  std::strftime(date, sizeof date, "%Y-%m-%d ", &tmAt);
  // An hour ahead is either the same day or the next, so comparing days of the year is enough,
  // even at New Year, when 364 or 365 turns to 0. At 23:30 the reset is 00:30 tomorrow, and the
  // date is put before it.
  bool today = tmAt.tm_yday == tmNow.tm_yday;
  return {static_cast<std::int64_t>(at), iso, (today ? "" : std::string(date)) + clock};
}

// Each test starts with home as the live login and with saved profiles for home and work. It then
// feeds messages to yav through statusline(), or runs other commands, and checks what is printed
// and what is left in the usage file.
class Usage : public yavtest::ClaudeHome {
 protected:
  // The usage file knows these two accounts as uuid-home and uuid-work.
  Login mine = makeLogin("home");
  Login work = makeLogin("work");

  // Only home is made live. Work exists just as a profile, so a test can switch to it by name or
  // run a session as it.
  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    saveProfile(mine);
    saveProfile(work);
  }

  // Entries of env are laid over the options that yavOptions gives and replace those of the same
  // name. That is how a case points CLAUDE_CONFIG_DIR at a session's folder or picks a language.
  RunResult statusline(const std::string& in, const std::map<std::string, std::string>& env = {}) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"statusline"}, in);
    for (const auto& [k, v] : env) opts.env[k] = v;
    return yavtest::runYav(opts);
  }
  // The tests read this file after a run and also write it beforehand, to set the figures a
  // command starts from.
  std::string figures() const { return home.at(".yavhome/usage.json"); }
  // Figures kept for an account, as yav writes them.
  void keepFigures(const std::string& text) { writeFile(figures(), text); }
};

TEST_F(Usage, TheLineNamesTheSessionsAccount) {
  struct Case {
    const char* name;
    std::string conversationId;
    std::map<std::string, std::string> env;
    std::string line;
  };
  const Case cases[] = {
      {"a new session is the live account's", "s1", {}, "home \u00b7 Pro\n"},
      {"a yav session is its own account's",
       "s2",
       {{"CLAUDE_CONFIG_DIR", home.at(".yavhome/sessions/work/claude")}},
       "work \u00b7 Pro\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = statusline(input(c.conversationId), c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }

  // Claude Code on the live files follows a switch at its next request, and
  // so does the line of a session that ran before it.
  ASSERT_EQ(yav({"work"}).status, 0);
  EXPECT_EQ(statusline(input("s1")).out, "work \u00b7 Pro\n");
  EXPECT_EQ(statusline(input("s3")).out, "work \u00b7 Pro\n");

  // An account without a profile shows its e-mail; no login at all says so.
  setLive(makeLogin("stranger"));
  EXPECT_EQ(statusline(input("s4")).out, "stranger@example.com\n");
  std::remove(credentialsPath().c_str());
  EXPECT_EQ(statusline(input("s5")).out, "not logged in\n");
  EXPECT_EQ(statusline(input("s4")).out, "not logged in\n");
}

// Each unusable part is dropped by itself: a bad reset time costs only its parentheses, a bad
// figure only its own window, and the status stays 0. Figures are rounded to the nearest whole
// number, so 42.4 and 41.5 both show as 42% and 12.6 as 13%.
TEST_F(Usage, UsageAndResetTimesInEitherFormOrNotAtAll) {
  const Reset reset = inAnHour();
  // Only the five-hour window shows its reset time, although the input gives one for the week too.
  const std::string full =
      "home \u00b7 Pro \u00b7 5h 42% (resets " + reset.shown + ") \u00b7 week 13%\n";
  struct Case {
    const char* name;
    std::string in;
    std::string line;
  };
  // The cases run in order in one home, so a later one may find figures that an earlier one left.
  // The line must still show only what its own message holds, which is why empty input gives just
  // the name and plan. Figures of 142 and -1 lie outside 0 to 100, so both windows disappear.
  const Case cases[] = {
      {"seconds", input("s", limits("42.4", std::to_string(reset.sec), "13")), full},
      {"ISO 8601", input("s", limits("41.5", "\"" + reset.iso + "\"", "12.6")), full},
      {"fractional seconds", input("s", limits("42", std::to_string(reset.sec) + ".75", "13")),
       full},
      {"no reset time", input("s", limits("42", "null", "13")),
       "home \u00b7 Pro \u00b7 5h 42% \u00b7 week 13%\n"},
      {"a reset time that means nothing", input("s", limits("42", "\"soon\"", "13")),
       "home \u00b7 Pro \u00b7 5h 42% \u00b7 week 13%\n"},
      {"a figure as text", input("s", limits("\"42\"", "null", "13")),
       "home \u00b7 Pro \u00b7 week 13%\n"},
      {"a figure out of range", input("s", limits("142", "null", "-1")), "home \u00b7 Pro\n"},
      {"rate limits of another shape", input("s", "[1, 2]"), "home \u00b7 Pro\n"},
      {"windows of another shape", input("s", "{\"five_hour\": null, \"seven_day\": \"full\"}"),
       "home \u00b7 Pro\n"},
      {"no session id", "{\"rate_limits\": " + limits("42", "null", "13") + "}",
       "home \u00b7 Pro \u00b7 5h 42% \u00b7 week 13%\n"},
      {"empty input", "", "home \u00b7 Pro\n"},
      {"not JSON", "status please\n", "home \u00b7 Pro\n"},
      {"JSON of another shape", "[\"session_id\"]\n", "home \u00b7 Pro\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = statusline(c.in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
  }
  // Only the words change with the language; the figures, the clock time and their order are those
  // of the full line above.
  RunResult vi =
      statusline(input("s", limits("42", std::to_string(reset.sec), "13")), {{"YAV_LANG", "vi"}});
  EXPECT_EQ(vi.out, "home \u00b7 Pro \u00b7 5h 42% (\u0111\u1eb7t l\u1ea1i l\u00fac " +
                        reset.shown + ") \u00b7 tu\u1ea7n 13%\n");
}

// Nothing may break the status line: not a data folder that cannot be
// written, nor a damaged file of yav's own.
TEST_F(Usage, TheLineIsPrintedWhateverCannotBeWritten) {
  writeFile(home.at(".yavhome/statusline-sessions.json"), "{\"s\": [");
  keepFigures("not JSON");
  // Nor does an argument it does not know stop it: the command is the
  // person's to set up.
  const std::vector<std::vector<std::string>> given = {
      {"statusline"}, {"statusline", "--bogus"}, {"statusline", "a", "b"}};
  for (const std::vector<std::string>& args : given) {
    SCOPED_TRACE(args.back());
    yavtest::RunOptions opts =
        yavtest::yavOptions(home.path(), claude, args, input("s", limits("42", "null", "13")));
    RunResult r = yavtest::runYav(opts);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "home \u00b7 Pro \u00b7 5h 42% \u00b7 week 13%\n");
    EXPECT_EQ(r.err, "");
  }

  yavtest::TempDir other;
  yavtest::FakeClaude otherClaude(other);
  yavtest::makeDirs(other.at(".claude"));
  writeFile(other.at(".claude/.credentials.json"), mine.credentials);
  writeFile(other.at(".claude.json"), configOf(mine));
  writeFile(other.at(".yavhome"), "a file where the data folder belongs");
  yavtest::RunOptions opts = yavtest::yavOptions(other.path(), otherClaude, {"statusline"},
                                                 input("s", limits("42", "null", "13")));
  RunResult r = yavtest::runYav(opts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "home@example.com \u00b7 5h 42% \u00b7 week 13%\n");
}

// The config directory is that of work's session, so the figures must land under work although
// home is the live account. The same message sent again must then leave the file untouched, while
// a single changed figure must rewrite it.
TEST_F(Usage, FiguresAreKeptPerAccountAndWrittenOnlyWhenTheyChange) {
  const std::map<std::string, std::string> inWork = {
      {"CLAUDE_CONFIG_DIR", home.at(".yavhome/sessions/work/claude")}};
  ASSERT_EQ(statusline(input("s", limits("42", "4102444800", "13")), inWork).status, 0);
  ASSERT_TRUE(fileExists(figures()));
  const std::string kept = readFile(figures());
  auto [all, err] = yav::json::decodeObject(kept);
  ASSERT_FALSE(err) << kept;
  // One entry and no more: the live account gets nothing from a session that is not its own.
  EXPECT_EQ(all.size(), 1u);
  EXPECT_EQ(all.count("uuid-work"), 1u);

  // Comparing contents would not reveal a rewrite with the same bytes, so the checks below compare
  // the file's version.
  const std::string version = yav::fs::versionOf(figures());
  ASSERT_EQ(statusline(input("s", limits("42", "4102444800", "13")), inWork).status, 0);
  EXPECT_EQ(yav::fs::versionOf(figures()), version);
  // A message without rate limits changes nothing either.
  ASSERT_EQ(statusline(input("s"), inWork).status, 0);
  EXPECT_EQ(yav::fs::versionOf(figures()), version);

  // One point more, 43 after 42, is change enough for a write.
  ASSERT_EQ(statusline(input("s", limits("43", "4102444800", "13")), inWork).status, 0);
  EXPECT_NE(readFile(figures()), kept);
  // The figures are for their owner alone, which can be checked only where files have permission
  // bits.
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(figures()), 0600u);
  }
}

// A session on the live files keeps handing over the figures of its last
// answer until the next one: after a switch those are the previous
// account's, and must not be kept or shown as the new account's.
TEST_F(Usage, FiguresFromBeforeASwitchStayTheirAccounts) {
  const Reset reset = inAnHour();
  const std::string before = limits("42", std::to_string(reset.sec), "13");
  // This run puts the figures on record as home's before the switch.
  ASSERT_EQ(statusline(input("s", before)).status, 0);
  const std::string kept = readFile(figures());

  ASSERT_EQ(yav({"work"}).status, 0);
  // The very same message again, now with work live: the name changes, but the 42% must vanish
  // from the line and the usage file must stay byte for byte as it was.
  RunResult r = statusline(input("s", before));
  EXPECT_EQ(r.out, "work \u00b7 Pro\n");
  EXPECT_EQ(readFile(figures()), kept);
  auto [all, err] = yav::json::decodeObject(kept);
  ASSERT_FALSE(err) << kept;
  EXPECT_EQ(all.count("uuid-work"), 0u);

  // The first answer as work brings work's own figures.
  const std::string after = limits("7", std::to_string(reset.sec + 600), "2");
  // Figures that differ from the earlier ones, 7% and a reset 600 seconds later, now count as
  // work's.
  r = statusline(input("s", after));
  // Only the start is compared, as this reset is ten minutes later than the one that reset.shown
  // describes.
  EXPECT_TRUE(r.out.starts_with("work \u00b7 Pro \u00b7 5h 7% ")) << r.out;
  auto [now, nerr] = yav::json::decodeObject(readFile(figures()));
  ASSERT_FALSE(nerr);
  EXPECT_EQ(now.count("uuid-work"), 1u);
  // Writing work's entry must carry home's over with its raw value unchanged.
  EXPECT_EQ(now.at("uuid-home"), all.at("uuid-home"));
}

// Without figures the table has no Usage column at all. Once one account has some, the column
// appears for all rows, and an account without figures shows a dash.
TEST_F(Usage, LsShowsUsageOnlyOnceThereIsSome) {
  RunResult plain = yav({"ls"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.find("Usage"), std::string::npos) << plain.out;

  // work's five-hour window reset an hour ago; its weekly one holds.
  keepFigures("{\"uuid-work\": {\"fiveHour\": {\"used\": 97, \"resetsAt\": " +
              std::to_string(std::time(nullptr) - 3600) +
              "}, \"sevenDay\": {\"used\": 13.4, \"resetsAt\": 4102444800}, \"seen\": " +
              std::to_string(std::time(nullptr) - 3 * 3600) + "}}");
  // The five-hour reset has passed, so its 97% says nothing about now and the word "reset" stands
  // in its place. The weekly 13.4 is still valid and is rounded to 13. The age comes from "seen",
  // which lies 3 * 3600 seconds back.
  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\u2502 Usage"), std::string::npos) << r.out;
  // The bars on both sides tie the match to a whole cell, so text added before or after the
  // figures would be noticed.
  EXPECT_NE(r.out.find("\u2502 5h reset \u00b7 week 13% (3 h ago) \u2502"), std::string::npos)
      << r.out;
  // An account never seen has no figure to show.
  EXPECT_NE(r.out.find("\u2502 -"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("97%"), std::string::npos) << r.out;
}

TEST_F(Usage, NextPicksTheAccountWithTheMostRoom) {
  saveProfile(makeLogin("spare"));
  const Reset reset = inAnHour();
  const std::string later = std::to_string(reset.sec);
  const std::string muchLater = std::to_string(reset.sec + 3600);
  auto figure = [](const std::string& who, const std::string& five, const std::string& resets,
                   const std::string& week) {
    return "\"uuid-" + who + "\": {\"fiveHour\": {\"used\": " + five + ", \"resetsAt\": " + resets +
           "}, \"sevenDay\": {\"used\": " + week + ", \"resetsAt\": 4102444800}, " + "\"seen\": 1}";
  };
  struct Case {
    const char* name;
    std::string figures;
    int status;
    std::string out;
    std::string err;
    std::string live;  // the account live afterwards
  };
  const Case cases[] = {
      {"the lowest five-hour use, ties by weekly use",
       "{" + figure("home", "90", later, "10") + ", " + figure("work", "20", later, "50") + ", " +
           figure("spare", "20", later, "40") + "}",
       0, "Chose \"spare\": the most room: 5h 20% \u00b7 week 40%\nSwitched to \"spare\"", "",
       "spare"},
      {"an account never seen comes after the others with room",
       "{" + figure("home", "96", later, "10") + ", " + figure("work", "100", later, "50") + "}", 0,
       "Chose \"spare\": its usage was never seen, and no account seen has room\nSwitched to "
       "\"spare\"",
       "", "spare"},
      {"the live account is kept when it has the most room",
       "{" + figure("home", "10", later, "10") + ", " + figure("work", "100", later, "50") + ", " +
           figure("spare", "30", later, "100") + "}",
       0, "Staying on \"home\": it has the most room: 5h 10% \u00b7 week 10%\n", "", "home"},
      {"every account at its limit",
       "{" + figure("home", "100", muchLater, "10") + ", " + figure("work", "100", later, "50") +
           ", " + figure("spare", "50", later, "100") + "}",
       0, "Staying on \"home\": no account with room until " + reset.shown + " (work)\n", "",
       "home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLive(mine);
    keepFigures(c.figures);
    RunResult r = yav({"next"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(readFile(configPath()).find("uuid-" + c.live), std::string::npos) << c.live;
    if (c.live != "home") {
      ASSERT_EQ(yav({"home"}).status, 0);
    }
  }

  // Like any switch, next first saves the live account's newest tokens.
  keepFigures("{" + figure("home", "90", later, "10") + ", " + figure("work", "5", later, "5") +
              "}");
  setLive(makeLogin("home", 2));
  RunResult r = yav({"next"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(profileFile("home", "credentials.json")), makeLogin("home", 2).credentials);
  EXPECT_EQ(readFile(credentialsPath()), work.credentials);

  // With no other account saved there is no room to weigh.
  ASSERT_EQ(yav({"home"}).status, 0);
  for (const char* name : {"work", "spare"}) ASSERT_EQ(yav({"rm", name}, "y\n").status, 0);
  RunResult alone = yav({"next"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out,
            "Staying on \"home\": no other account is saved; add one with 'yav login <email>'\n");
}

// A profile that holds no tokens is no way on: next passes over it rather
// than announce it and have the switch refuse it.
TEST_F(Usage, NextPassesOverAProfileWithoutTokens) {
  saveProfile(makeLogin("spare"));
  writeFile(profileFile("spare", "credentials.json"), "");
  keepFigures(
      "{\"uuid-home\": {\"fiveHour\": {\"used\": 96, \"resetsAt\": 4102444800}, \"seen\": 1}, "
      "\"uuid-work\": {\"fiveHour\": {\"used\": 50, \"resetsAt\": 4102444800}, \"seen\": 1}, "
      "\"uuid-spare\": {\"fiveHour\": {\"used\": 1, \"resetsAt\": 4102444800}, \"seen\": 1}}");
  RunResult r = yav({"next"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Chose \"work\"", 0), 0u) << r.out;
  EXPECT_EQ(readFile(credentialsPath()), work.credentials);
}

// Limits belong to an organization's subscription: the same person's two
// organizations have their own figures, and one is another's way on.
TEST_F(Usage, EachOrganizationOfOnePersonHasItsOwnFigures) {
  auto inOrg = [](const std::string& name, const std::string& org) {
    Login l = makeLogin("alice", org == "team" ? 2 : 1);
    l.name = name;
    l.account.insert(l.account.size() - 1, ",\"organizationUuid\":\"org-" + org + "\"");
    return l;
  };
  const Login personal = inOrg("me", "personal");
  const Login team = inOrg("team", "team");
  saveProfile(personal);
  saveProfile(team);
  setLive(team);
  RunResult r = statusline(input("s", limits("97", "4102444800", "20")));
  EXPECT_EQ(r.out, "team \u00b7 Pro \u00b7 5h 97% (resets 2100-01-01 00:00) \u00b7 week 20%\n");
  auto [all, err] = yav::json::decodeObject(readFile(figures()));
  ASSERT_FALSE(err);
  EXPECT_EQ(all.count("uuid-alice:org-team"), 1u) << readFile(figures());
  EXPECT_EQ(all.size(), 1u) << readFile(figures());

  // The personal organization, never seen, is the way on; home and work
  // are at their limits.
  keepFigures(
      "{\"uuid-alice:org-team\": {\"fiveHour\": {\"used\": 97, \"resetsAt\": 4102444800}, "
      "\"seen\": 1}, \"uuid-home\": {\"fiveHour\": {\"used\": 100, \"resetsAt\": "
      "4102444800}, \"seen\": 1}, \"uuid-work\": {\"fiveHour\": {\"used\": 100, "
      "\"resetsAt\": 4102444800}, \"seen\": 1}}");
  r = yav({"next"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Switched to \"me\""), std::string::npos) << r.out;
  EXPECT_EQ(readFile(credentialsPath()), personal.credentials);
  EXPECT_EQ(readFile(profileFile("team", "credentials.json")), team.credentials);
}

TEST_F(Usage, InstallAddsTheStatusLineAndKeepsEveryOtherByte) {
  const std::string settings = home.at(".claude/settings.json");
  const std::string before = "{\"model\":\"opus\", \"n\": 1.0e+2, \"s\": \"\\u00e9\"}";
  writeFile(settings, before);
  RunResult r = yav({"statusline", "--install"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string command = statusLineCommand();
  EXPECT_EQ(readFile(settings),
            "{\"model\":\"opus\", \"n\": 1.0e+2, \"s\": \"\\u00e9\", "
            "\"statusLine\":{\"type\":\"command\", \"command\":" +
                yav::json::encodeString(command) + "}}");
  // The file as it was is kept, and named.
  std::string keptDir = home.at(".yavhome/kept");
  auto [entries, err] = yav::fs::readDir(keptDir);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(readFile(yav::fs::join({keptDir, entries[0].name})), before);
  EXPECT_NE(r.out.find(entries[0].name), std::string::npos) << r.out;

  // A status line already there is the person's own, and stays.
  const std::string installed = readFile(settings);
  r = yav({"statusline", "--install"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: " + settings +
                       " already has a status line of yours, so yav leaves it; to see yav's line "
                       "too, run 'yav statusline' from your own command, or remove yours and try "
                       "again\n");
  EXPECT_EQ(readFile(settings), installed);

  // Without a settings file, one is made with the status line alone.
  std::remove(settings.c_str());
  r = yav({"statusline", "--install"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(settings),
            "{\n  \"statusLine\": {\n    \"type\": \"command\",\n"
            "    \"command\": " +
                yav::json::encodeString(command) + "\n  }\n}\n");
  // Only --install installs.
  std::remove(settings.c_str());
  EXPECT_EQ(yav({"statusline", "--bogus"}).status, 0);
  EXPECT_FALSE(fileExists(settings));
}

// People write this file by hand: the one member goes in as they would have
// written it, after their last, and every other byte stays as it was.
TEST_F(Usage, InstallWritesTheStatusLineInTheFilesOwnStyle) {
  const std::string settings = home.at(".claude/settings.json");
  // Already a JSON string with its quotes, so it can be spliced into the expected texts. On
  // Windows the command itself holds quotes, which have to be escaped.
  const std::string c = yav::json::encodeString(statusLineCommand());
  // These bytes stand before the JSON text and are not part of it, so they are cut off again
  // before the result is validated.
  const std::string bom = "\xEF\xBB\xBF";
  // Gives the text from the opening brace to the brace that closes statusLine, with nl as the line
  // end and in as one step of indent. The outer closing brace is left to the caller, as what
  // follows it differs: "{}\n" keeps its last newline, while null has none.
  auto pretty = [&](const std::string& nl, const std::string& in) {
    return "{" + nl + in + "\"statusLine\": {" + nl + in + in + "\"type\": \"command\"," + nl + in +
           in + "\"command\": " + c + nl + in + "}";
  };
  // The style to copy reaches down to the blank before a colon, as in the CRLF case. The byte
  // order mark case cuts two characters off pretty's text, the brace and the newline, which its
  // own beginning already supplies. Duplicate members both stay, and null is treated like an empty
  // object.
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"compact", "{\"z\":1,\"a\":[1,2]}",
       "{\"z\":1,\"a\":[1,2],\"statusLine\":{\"type\":\"command\",\"command\":" + c + "}}"},
      {"one line with spaces", "{ \"z\": 1, \"a\": {\"b\": 2} }",
       "{ \"z\": 1, \"a\": {\"b\": 2}, \"statusLine\": {\"type\": \"command\", \"command\": " + c +
           "} }"},
      {"two spaces", "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": true\n  }\n}\n",
       "{\n  \"z\": 1,\n  \"a\": {\n    \"b\": true\n  },\n  \"statusLine\": {\n    \"type\": "
       "\"command\",\n    \"command\": " +
           c + "\n  }\n}\n"},
      {"four spaces", "{\n    \"z\": 1\n}",
       "{\n    \"z\": 1,\n    \"statusLine\": {\n        \"type\": \"command\",\n        "
       "\"command\": " +
           c + "\n    }\n}"},
      {"tabs", "{\n\t\"z\": 1\n}\n",
       "{\n\t\"z\": 1,\n\t\"statusLine\": {\n\t\t\"type\": \"command\",\n\t\t\"command\": " + c +
           "\n\t}\n}\n"},
      {"CRLF", "{\r\n  \"z\" : 1\r\n}\r\n",
       "{\r\n  \"z\" : 1,\r\n  \"statusLine\" : {\r\n    \"type\" : \"command\",\r\n    "
       "\"command\" : " +
           c + "\r\n  }\r\n}\r\n"},
      {"byte order mark", bom + "{\n  \"z\": 1\n}\n",
       bom + "{\n  \"z\": 1,\n" + pretty("\n", "  ").substr(2) + "\n}\n"},
      {"duplicate members", "{\"a\": 1, \"a\": 2}",
       "{\"a\": 1, \"a\": 2, \"statusLine\": {\"type\": \"command\", \"command\": " + c + "}}"},
      {"empty object", "{}\n", pretty("\n", "  ") + "\n}\n"},
      {"empty object over lines, CRLF", "{\r\n}\r\n", pretty("\r\n", "  ") + "\r\n}\r\n"},
      {"null", "null", pretty("\n", "  ") + "\n}"},
  };
  // Writing the file afresh also removes the status line of the case before, which would make the
  // next install refuse.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile(settings, k.before);
    RunResult r = yav({"statusline", "--install"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(settings), k.after);
    // validate returns an error, so false means valid JSON. The view points into a temporary
    // string, which lives until the whole expression has been evaluated.
    EXPECT_FALSE(yav::json::validate(
        std::string_view(readFile(settings)).substr(k.after.starts_with(bom) ? bom.size() : 0)));
  }
}

// A read-only file says its owner wants it left as it is.
TEST_F(Usage, InstallLeavesAReadOnlySettingsFileAlone) {
  namespace stdfs = std::filesystem;
  const std::string settings = home.at(".claude/settings.json");
  const std::string before = "{\n  \"model\": \"opus\"\n}\n";
  writeFile(settings, before);
  // Read for everyone and write for no one, or 0444 in octal.
  const auto readOnly =
      stdfs::perms::owner_read | stdfs::perms::group_read | stdfs::perms::others_read;
  stdfs::permissions(settings, readOnly);
  RunResult r = yav({"statusline", "--install"});
  // Write permission comes back here because the second install below needs it. Added to 0444 it
  // gives the 0644 expected at the end.
  stdfs::permissions(settings, readOnly | stdfs::perms::owner_write);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "yav: " + settings +
                       " is read-only, so yav leaves it as it is; make it writable and try again, "
                       "or add yav's status line to it yourself\n");
  EXPECT_EQ(readFile(settings), before);
  // The refusal must come before a copy is put aside, so not even the folder for such copies
  // exists.
  EXPECT_FALSE(yav::fs::isDir(home.at(".yavhome/kept")));

  // A writable one keeps the permissions it had, where files have them.
  EXPECT_EQ(yav({"statusline", "--install"}).status, 0);
  // A mode of 0 is taken to mean that there are no permissions to compare.
  if (yavtest::fileMode(settings) != 0) {
    EXPECT_EQ(yavtest::fileMode(settings), 0644u);
  }
}

}  // namespace
