// Switching, the menu, login and logout, driven through the real binary in a
// scratch home with a fake `claude` on PATH.
#include <gtest/gtest.h>

#include <map>

#include "base/fs.hpp"
#include "support/claude_home.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RunResult;

using yavtest::Login;
using yavtest::makeLogin;

// Adds nothing to ClaudeHome but gives the suite its name. The test framework builds a new fixture
// for each test, so no login or profile carries over.
class Switching : public yavtest::ClaudeHome {};

// Only the live files hold home's newer tokens at the start. They must reach home's profile before
// work's files overwrite them, or that login would be lost.
TEST_F(Switching, SavesRefreshedTokensOfTheAccountBeingLeftThenSwitches) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  Login refreshed = makeLogin("home", 2);  // Claude Code refreshed home's tokens
  setLive(refreshed);

  RunResult r = yav({"work"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Switched to \"work\" (work@example.com)\n");
  EXPECT_EQ(r.status, 0);
  expectProfile("home", refreshed);
  expectProfile("work", work);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), work.credentials);
  // The credentials are replaced byte for byte, but the config is rewritten, so it is compared
  // with the rewritten form and not with configOf.
  EXPECT_EQ(yavtest::readFile(configPath()), rewrittenConfigOf(work));
  // Mode 0600 lets only the owner read and write the file. The check runs only where the system
  // has such modes.
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(credentialsPath()), 0600u);
  }

  // The one-time backup holds Claude Code's files as they were before.
  EXPECT_EQ(yavtest::readFile(home.at(".yavhome/backup/.credentials.json")), refreshed.credentials);
  EXPECT_EQ(yavtest::readFile(home.at(".yavhome/backup/.claude.json")), configOf(refreshed));

  // And back, through `use` and a prefix: work's profile is current, home's
  // refreshed tokens come back byte for byte.
  r = yav({"use", "HO"});
  // "HO" finds "home", so a prefix is matched without regard to case.
  EXPECT_EQ(r.out, "Switched to \"home\" (home@example.com)\n");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), refreshed.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), rewrittenConfigOf(refreshed));
}

// Choosing the account that is already live still copies its newer tokens into the profile, but
// has no reason to write Claude Code's config. Comparing the whole text would show even a change
// of layout.
TEST_F(Switching, TheLiveProfileIsRefreshedButNotRewritten) {
  Login work = makeLogin("work");
  saveProfile(work);
  Login refreshed = makeLogin("work", 5);
  setLive(refreshed);
  std::string configBefore = yavtest::readFile(configPath());

  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Already using \"work\" (work@example.com)\n");
  expectProfile("work", refreshed);
  EXPECT_EQ(yavtest::readFile(configPath()), configBefore);
}

// The live files hold the only copy of the stranger's login. The refusal has to come before the
// first write, so both files must still be the stranger's afterwards.
TEST_F(Switching, AnUnsavedLiveAccountStopsTheSwitch) {
  Login work = makeLogin("work");
  saveProfile(work);
  Login stranger = makeLogin("stranger");
  setLive(stranger);

  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "yav: The logged-in account (stranger@example.com) is not saved; run 'yav add' first "
            "so you do not lose that login\n");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), stranger.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), configOf(stranger));
}

// With no live login there is nothing to save back. The config does not exist either, so the
// switch creates one that holds the oauthAccount key alone.
TEST_F(Switching, NotLoggedInSwitchesWithoutSavingBack) {
  Login work = makeLogin("work");
  saveProfile(work);
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Switched to \"work\" (work@example.com)\n");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), work.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), "{\n  \"oauthAccount\": " + laidOut(work) + "\n}\n");
}

// "wo" starts both "work" and "work2", so it is refused with both names listed, while "x" starts
// neither.
TEST_F(Switching, UnknownAndAmbiguousNamesWriteNothing) {
  saveProfile(makeLogin("work"));
  saveProfile(makeLogin("work2"));
  RunResult r = yav({"wo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: \"wo\" matches several profiles (work, work2); type more characters\n");
  r = yav({"x"});
  EXPECT_EQ(r.err, "yav: No such profile \"x\"; see 'yav ls'\n");
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  // Without a backup folder it is certain that the name was resolved before the switch began its
  // work.
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/backup")));
}

TEST_F(Switching, MenuAnswers) {
  Login a = makeLogin("alpha"), b = makeLogin("beta"), c = makeLogin("gamma");
  saveProfile(a);
  saveProfile(b);
  saveProfile(c);
  setLive(a);

  // With three profiles only 1 to 3 are valid, so 0 and 4 test both ends. "1.5" must not be read
  // as 1, and the twenty-digit number is too large for 64 bits and must be refused, not wrapped to
  // a valid choice.
  for (std::string bad : {"0", "4", "-1", "x", "1.5", "99999999999999999999"}) {
    RunResult r = yav({}, bad + "\n");
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err, "yav: Invalid choice \"" + bad + "\"\n");
  }
  // End of input, Enter and a line of blanks all mean quit, which is a success and not an invalid
  // choice.
  for (std::string quiet : {"", "\n", "   \n"}) {
    RunResult r = yav({}, quiet);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Choose a number (Enter to quit): "), std::string::npos);
  }
  // Checked after both loops, so it covers all the answers above: none of them may have switched.
  EXPECT_EQ(yavtest::readFile(credentialsPath()), a.credentials);

  // The blanks and the carriage return around the number are dropped, leaving 2, the second
  // profile in the list.
  RunResult r = yav({}, " 2 \r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.out.find("Choose a number (Enter to quit): Switched to \"beta\" (beta@example.com)\n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(yavtest::readFile(credentialsPath()), b.credentials);
}

// Without profiles there is nothing to choose, so the hint is followed by the help and the status
// is still 0.
TEST_F(Switching, MenuWithoutProfilesShowsTheHelp) {
  RunResult r = yav({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("No saved accounts. Add one with 'yav login <email>'.\n\nyav - ", 0), 0u)
      << r.out;
}

// The same fixture under another suite name.
class LoginLogout : public Switching {};

TEST_F(LoginLogout, LoginFromLoggedOutSavesTheNewAccountUnderItsEmail) {
  Login work = makeLogin("work");
  // Sets what the fake claude leaves behind as a login, so it must be called before yav runs.
  claude.loginGives(work.credentials, configOf(work));
  RunResult r = yav({"login", "work@example.com"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(claude.calls(), "auth login --email work@example.com\n");
  EXPECT_EQ(r.out, "Logged in and saved profile \"work@example.com\"\n");
  // The profile is named after the full address, not "work" as saveProfile would name it by
  // default.
  expectProfile("work@example.com", work);
  // Mode 0700 opens the profile's folder to its owner only.
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(home.at(".yavhome/profiles/work@example.com")), 0700u);
  }
}

// Two rules meet here. The outgoing account has no profile, so it is saved under its e-mail before
// the login replaces it. The incoming account is already saved as "job", so that profile gets the
// new tokens.
TEST_F(LoginLogout, LoginKeepsTheOutgoingAccountAndNamesTheIncomingOneByItsProfile) {
  Login stranger = makeLogin("stranger"), work = makeLogin("work");
  setLive(stranger);
  saveProfile(work, "job");
  Login workNew = makeLogin("work", 7);
  claude.loginGives(workNew.credentials, configOf(workNew));

  RunResult r = yav({"login"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(claude.calls(), "auth login\n");
  EXPECT_EQ(r.out, "Logged in and saved profile \"job\"\n");
  expectProfile("stranger@example.com", stranger);
  expectProfile("job", workNew);
  // A second profile for the same account, named after its e-mail, must not appear.
  EXPECT_FALSE(yavtest::fileExists(profileFile("work@example.com", "credentials.json")));
}

// The browser step takes minutes; a Claude Code running on the live files
// meanwhile refreshes the outgoing account's tokens. Those are saved into
// its profile before the new login replaces them, and the new login never
// touches the live files before that.
TEST_F(LoginLogout, TokensRefreshedDuringTheBrowserStepAreSaved) {
  Login work = makeLogin("work"), spare = makeLogin("spare");
  setLive(work);
  saveProfile(work);
  const Login refreshed = makeLogin("work", 2);
  claude.refreshDuringLogin(refreshed.credentials);
  claude.loginGives(spare.credentials, configOf(spare));

  RunResult r = yav({"login", "spare@example.com"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Logged in and saved profile \"spare@example.com\"\n");
  expectProfile("work", refreshed);
  expectProfile("spare@example.com", spare);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), spare.credentials);
  EXPECT_NE(yavtest::readFile(configPath()).find("uuid-spare"), std::string::npos);
  // claude logged in into a folder of yav's own, emptied afterwards.
  ASSERT_EQ(claude.configDirs().size(), 1u);
  EXPECT_EQ(claude.configDirs()[0], home.at(".yavhome/login"));
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/login")));
}

// A login replaces the live files, so whatever can be refused must be refused before claude
// starts. In the second case the stranger would have to be saved under its e-mail, but that name
// holds another account.
TEST_F(LoginLogout, RefusalsBeforeClaudeRuns) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string err;
  };
  Login stranger = makeLogin("stranger");
  setLive(stranger);
  // A profile named after the live e-mail that holds another account.
  saveProfile(makeLogin("other"), "stranger@example.com");

  for (const Case& c : std::vector<Case>{
           {"bad address", {"login", "not-an-address"}, "yav: Invalid email \"not-an-address\"\n"},
           {"name taken",
            {"login"},
            "yav: Profile \"stranger@example.com\" already exists for a different account\n"},
       }) {
    RunResult r = yav(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(claude.calls(), "") << c.what;
  }
  // The profile in the way must be untouched. Comparing it with a fresh makeLogin works because
  // equal arguments give equal logins.
  expectProfile("stranger@example.com", makeLogin("other"));
}

TEST_F(LoginLogout, AFailingClaudeKeepsWhatWasSavedBefore) {
  Login stranger = makeLogin("stranger");
  setLive(stranger);
  // The fake exits with 3, which appears in the message, while yav itself ends with 1. The
  // outgoing account was saved before claude ran, so its profile exists despite the failure.
  claude.failWith(3);
  RunResult r = yav({"login", "bob@example.com"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: 'claude auth login --email bob@example.com' failed: exit status 3\n");
  expectProfile("stranger@example.com", stranger);
}

// The options are built by hand because PATH must not contain the fake claude that the fixture
// supplies.
TEST_F(LoginLogout, MissingClaude) {
  yavtest::RunOptions opts;
  opts.args = {"logout"};
  opts.input = "y\n";
  opts.env = yavtest::homeEnv(home.path());
  opts.env["PATH"] = yavtest::pathWith(home.at("empty"));
  opts.env["YAV_LANG"] = "en";
  Login work = makeLogin("work");
  saveProfile(work);
  setLive(work);
  RunResult r = yavtest::runYav(opts);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: 'claude' not found in PATH; install the Claude Code CLI first\n");
  // The answer was yes, but the logout could not run, so the profile must survive.
  expectProfile("work", work);
}

TEST_F(LoginLogout, LogoutAsksAndDeletesTheProfile) {
  Login work = makeLogin("work");
  saveProfile(work);
  setLive(work);

  // No is the default: end of input cancels just as "n" and "no" do, and claude is not called.
  for (std::string no : {"", "n\n", "no\n"}) {
    RunResult r = yav({"logout"}, no);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Log work@example.com out of Claude Code and delete profile \"work\"? [y/N] "
              "Canceled\n");
    EXPECT_EQ(claude.calls(), "");
  }
  // The Vietnamese yes is accepted with a capital letter too, and in an English session.
  RunResult r = yav({"logout"}, "Có\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(claude.calls(), "auth logout\n");
  EXPECT_EQ(r.out,
            "Log work@example.com out of Claude Code and delete profile \"work\"? [y/N] Logged out "
            "work@example.com. Run 'yav <name>' or 'yav login' to use another account.\n");
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/profiles/work")));
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));

  // After the logout there is no live account, so the command fails with an error instead of
  // asking again.
  r = yav({"logout"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'\n");
}

TEST_F(LoginLogout, LogoutOfAnUnsavedAccount) {
  // No profile holds this account, so the question leaves out the part about deleting one.
  setLive(makeLogin("stranger"));
  RunResult r = yav({"logout"}, "y\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Log stranger@example.com out of Claude Code? [y/N] Logged out", 0), 0u)
      << r.out;
}

// The empty text starts every name; as a name it must pick nothing, not the
// only profile there is.
TEST_F(Switching, AnEmptyNameIsInvalidAndChangesNothing) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(work);
  saveProfile(home1);
  setLive(home1);
  const std::string invalid =
      "yav: Invalid name \"\": use up to 64 letters, digits or . _ - @ +, not starting with -\n";
  // The "y" would confirm a removal if "rm" got as far as asking. The empty output shows that the
  // name is refused before any question.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{""}, {"use", ""}, {"rm", ""}}) {
    RunResult r = yav(args, "y\n");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, invalid) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  EXPECT_EQ(yavtest::readFile(credentialsPath()), home1.credentials);
  expectProfile("work", work);
  expectProfile("home", home1);
}

// Claude Code reads a config that starts with a byte order mark; so does
// yav, and the mark stays where it was.
TEST_F(Switching, AConfigWithAByteOrderMarkIsReadAndKeepsIt) {
  // These three bytes are the byte order mark in UTF-8.
  const std::string bom = "\xEF\xBB\xBF";
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  // Written by hand instead of through setLive, because the mark must come before the config's
  // text.
  yavtest::writeFile(credentialsPath(), home1.credentials);
  yavtest::writeFile(configPath(), bom + configOf(home1));

  // Reading alone is tested first: name, e-mail and plan are found behind the mark.
  RunResult r = yav({"current"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "home\thome@example.com\tPro\n");

  r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(configPath()), bom + rewrittenConfigOf(work));
  EXPECT_EQ(yavtest::readFile(credentialsPath()), work.credentials);
}

// Where Claude Code has not run yet its folder does not exist; a switch
// makes it, as Claude Code would, instead of failing on a temporary file.
TEST_F(Switching, AMissingClaudeFolderIsMade) {
  Login work = makeLogin("work");
  saveProfile(work);
  yavtest::TempDir empty;  // a fresh folder for CLAUDE_CONFIG_DIR's parent
  struct Case {
    std::string name;
    std::string folder;
    std::map<std::string, std::string> env;
  };
  const std::string configDir = empty.at("cfg/claude");
  for (const Case& c : std::vector<Case>{
           {"home", home.at(".claude"), {}},
           {"CLAUDE_CONFIG_DIR", configDir, {{"CLAUDE_CONFIG_DIR", configDir}}},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(yav::fs::removeAll(home.at(".claude")));
    ASSERT_FALSE(yav::fs::removeAll(home.at(".claude.json")));
    yavtest::RunOptions opts;
    opts.args = {"work"};
    opts.env = claude.env();
    for (auto& [k, v] : yavtest::homeEnv(home.path())) opts.env[k] = v;
    for (auto& [k, v] : c.env) opts.env[k] = v;
    opts.env["YAV_LANG"] = "en";
    RunResult r = yavtest::runYav(opts);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Switched to \"work\" (work@example.com)\n");
    EXPECT_EQ(yavtest::readFile(yav::fs::join({c.folder, ".credentials.json"})), work.credentials);
    if (yavtest::kHasModes) {
      EXPECT_EQ(yavtest::fileMode(c.folder), 0700u);
    }
  }
}

// A profile whose account file is no JSON value (here with a byte order
// mark) is named, and Claude Code's files stay as they were.
TEST_F(Switching, ADamagedProfileFileIsNamed) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  // The mark that is accepted in Claude Code's config is damage in a profile file, since that file
  // must be exactly one JSON value.
  yavtest::writeFile(profileFile("work", "account.json"), "\xEF\xBB\xBF" + work.account);
  setLive(home1);
  const std::string configBefore = yavtest::readFile(configPath());
  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: The profile file " + profileFile("work", "account.json") +
                       " is damaged (not one JSON value); save that account again with 'yav "
                       "add' while it is logged in\n");
  // The profile has to be read and checked before either live file is written. Otherwise a damaged
  // account file could leave work's credentials beside home's config.
  EXPECT_EQ(yavtest::readFile(credentialsPath()), home1.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), configBefore);
}

}  // namespace
