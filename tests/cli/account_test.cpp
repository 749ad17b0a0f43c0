// add, ls, current and rm, driven through the built binary in a scratch home
// that holds Claude Code's two files and yav's data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RunResult;

// Both texts are kept exactly as they go to disk. credentials is a whole credentials file, while
// account is one JSON value that configOf sets inside a config and saveProfile writes out alone.
struct Login {
  std::string credentials;
  std::string account;  // the raw oauthAccount text
};

// A login of real shape with obviously fake tokens; `generation` stands for a
// token refresh. The account text keeps its own spacing so that a copy that
// went through a JSON re-encoding would show.
Login makeLogin(const std::string& who, const std::string& plan = "max",
                const std::string& expiresMs = "0", int generation = 1) {
  // The uuid and address come from `who` alone, so two generations of the same `who` are one
  // account with different tokens. That is what makes a second add an update rather than a clash.
  std::string g = std::to_string(generation);
  // subscriptionType is "pro" whatever `plan` says. An empty `plan` therefore has to show as Pro,
  // taken from the credentials, and a plan such as "max" shows that the account text wins over
  // them.
  return {"{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who + "-" + g +
              "\",\"refreshToken\":\"test-refresh-" + who + "-" + g +
              "\",\"refreshTokenExpiresAt\":" + expiresMs +
              ",\"scopes\":[\"user:inference\"],\"subscriptionType\":\"pro\"}}\n",
          "{\"accountUuid\": \"uuid-" + who + "\",  \"emailAddress\": \"" + who +
              "@example.com\", \"planDisplayName\": \"" + plan + "\"}"};
}

// A scratch home with Claude Code's folder and nothing else.
struct Home {
  // A plain struct rather than a fixture, so that a table-driven test can make a fresh home for
  // each of its cases, while AccountCommands inherits one for the tests that need a single home.
  yavtest::TempDir home;

  Home() { yavtest::makeDirs(home.at(".claude")); }

  std::string credentialsPath() const { return home.at(".claude/.credentials.json"); }
  std::string configPath() const { return home.at(".claude.json"); }
  // `rel` may be empty, which gives the data folder itself; the test of loose folders relies on
  // that.
  std::string data(const std::string& rel) const { return home.at(".yavhome/" + rel); }
  std::string profileFile(const std::string& name, const std::string& file) const {
    return data("profiles/" + name + "/" + file);
  }
  // A profile counts as present when its credentials.json is there; account.json and the folder
  // alone do not count.
  bool hasProfile(const std::string& name) const {
    return yavtest::fileExists(profileFile(name, "credentials.json"));
  }
  bool hasBackup() const { return yavtest::fileExists(data("backup/.credentials.json")); }
  // Mode 0 for a folder that exists is taken to mean that the system has no permission bits. Tests
  // ask this before they compare modes.
  bool hasModes() const { return yavtest::fileMode(home.path()) != 0; }

  // The account text goes in unchanged between two unrelated members. A test can thus see both
  // that the account is cut out with its own spacing and that the rest of the config stays as it
  // was.
  static std::string configOf(const Login& l) {
    return "{\"numStartups\": 3, \"oauthAccount\": " + l.account + ", \"theme\": \"dark\"}";
  }
  // Writes both halves of a login together. Credentials from one login beside the config of
  // another would be a different situation from the one these tests set up.
  void setLive(const Login& l) {
    yavtest::writeFile(credentialsPath(), l.credentials);
    yavtest::writeFile(configPath(), configOf(l));
  }
  // Writes the profile directly instead of running `yav add`. No backup comes into being this way,
  // so a later hasBackup() tells about the command under test and not about the setup.
  void saveProfile(const std::string& name, const Login& l) {
    yavtest::makeDirs(data("profiles/" + name));
    yavtest::writeFile(profileFile(name, "credentials.json"), l.credentials);
    yavtest::writeFile(profileFile(name, "account.json"), l.account);
  }
  // Compares raw text, not parsed JSON, so a change of spacing or a lost final newline fails too.
  // The name is added to the message because several profiles may be checked in one test.
  void expectProfile(const std::string& name, const Login& l) {
    EXPECT_EQ(yavtest::readFile(profileFile(name, "credentials.json")), l.credentials) << name;
    EXPECT_EQ(yavtest::readFile(profileFile(name, "account.json")), l.account) << name;
  }

  // Runs the built binary with the scratch home as its user folder. An empty `input` stands for
  // end of input, which a question from yav must cope with.
  RunResult yav(std::vector<std::string> args, const std::string& input = "",
                const char* lang = "en") {
    yavtest::RunOptions opts;
    opts.args = std::move(args);
    opts.input = input;
    // HOME and USERPROFILE name the same folder, so the home is found on Unix and Windows alike.
    // The fixed language and UTC keep the expected messages and dates the same on every machine.
    opts.env = {
        {"HOME", home.path()}, {"USERPROFILE", home.path()}, {"YAV_LANG", lang}, {"TZ", "UTC"}};
    return yavtest::runYav(opts);
  }
};

class AccountCommands : public ::testing::Test, protected Home {};

// Without a name the profile is called after the account's e-mail address. Comparing the stored
// account with the text inside the config shows that it was copied and not encoded again.
TEST_F(AccountCommands, AddSavesTheLiveLoginByteForByteUnderTheEmail) {
  Login alice = makeLogin("alice");
  setLive(alice);

  RunResult r = yav({"add"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Saved \"alice@example.com\" (alice@example.com)\n");
  EXPECT_EQ(r.status, 0);
  expectProfile("alice@example.com", alice);
  if (hasModes()) {
    EXPECT_EQ(yavtest::fileMode(data("profiles/alice@example.com")), 0700u);
    EXPECT_EQ(yavtest::fileMode(profileFile("alice@example.com", "credentials.json")), 0600u);
    EXPECT_EQ(yavtest::fileMode(profileFile("alice@example.com", "account.json")), 0600u);
    EXPECT_EQ(yavtest::fileMode(data("backup/.credentials.json")), 0600u);
  }
  // The one-time backup, and Claude Code's own files left alone.
  EXPECT_EQ(yavtest::readFile(data("backup/.credentials.json")), alice.credentials);
  // The backup holds the whole config, not just the account part that goes into the profile.
  EXPECT_EQ(yavtest::readFile(data("backup/.claude.json")), configOf(alice));
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), configOf(alice));
}

// Folders that something else made, or opened up, before yav wrote
// credentials into them are closed to everyone but the user.
TEST_F(AccountCommands, AddTightensLooseFoldersOfYavs) {
  if (!hasModes()) GTEST_SKIP() << "no permission bits on this system";
  for (const std::string rel : {"", "profiles", "profiles/work"}) {
    // The folders are made from the outermost inwards and opened to everyone, so a mode of 0700
    // afterwards can come only from yav's own tightening and not from how they were created.
    yavtest::makeDirs(data(rel));
    std::filesystem::permissions(data(rel), std::filesystem::perms::all);
  }
  setLive(makeLogin("alice"));
  RunResult r = yav({"add", "work"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string rel : {"", "profiles", "profiles/work"}) {
    EXPECT_EQ(yavtest::fileMode(data(rel)), 0700u) << rel;
  }
}

// The second add finds the name taken, but by the same accountUuid, and so overwrites the profile.
// The same name held by another uuid is refused, as the table of refusals below shows.
TEST_F(AccountCommands, AddUnderTheSameNameAgainStoresTheNewestTokens) {
  Login first = makeLogin("alice");
  setLive(first);
  ASSERT_EQ(yav({"save", "work"}).out, "Saved \"work\" (alice@example.com)\n");

  Login refreshed = makeLogin("alice", "max", "0", 2);
  setLive(refreshed);
  // The Vietnamese run checks the translated message on the path that overwrites a profile.
  RunResult r = yav({"add", "work"}, "", "vi");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Đã lưu \"work\" (alice@example.com)\n");
  expectProfile("work", refreshed);
  // The backup is made once, before the first change, and never again.
  EXPECT_EQ(yavtest::readFile(data("backup/.credentials.json")), first.credentials);

  // Reserved words are compared with their letter case.
  setLive(makeLogin("bob"));
  // "ls" is refused as a command name, while "LS" is accepted. The live login has to be bob's
  // here: alice is already saved as "work", and a second name for her account would be refused for
  // that reason instead.
  r = yav({"add", "LS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Saved \"LS\" (bob@example.com)\n");
}

TEST_F(AccountCommands, AddRefusesAndWritesNothing) {
  Login alice = makeLogin("alice"), bob = makeLogin("bob");
  Login oddEmail = {alice.credentials,
                    R"({"accountUuid":"u-odd","emailAddress":"al%ice@example.com"})"};
  Login noEmail = {alice.credentials, R"({"accountUuid":"u-none"})"};
  Login noId = {alice.credentials, R"({"emailAddress":"alice@example.com"})"};
  struct Case {
    const char* name;
    std::function<void(Home&)> setup;
    std::vector<std::string> args;
    std::string err;
    std::string absent;  // a profile that must not appear
  } cases[] = {
      {"reserved name",
       [&](Home& t) { t.setLive(alice); },
       {"add", "ls"},
       "yav: Name \"ls\" is a yav command; choose another name\n",
       "ls"},
      {"reserved alias",
       [&](Home& t) { t.setLive(alice); },
       {"save", "whoami"},
       "yav: Name \"whoami\" is a yav command; choose another name\n",
       "whoami"},
      {"invalid name",
       [&](Home& t) { t.setLive(alice); },
       {"add", "a/b"},
       "yav: Invalid name \"a/b\": use up to 64 letters, digits or . _ - @ +, not starting "
       "with -\n",
       "a"},
      {"a Windows device name",
       [&](Home& t) { t.setLive(alice); },
       {"add", "Com1"},
       "yav: Invalid name \"Com1\": Windows keeps it for a device; choose another\n",
       "Com1"},
      {"a name of yav's own files in any case",
       [&](Home& t) { t.setLive(alice); },
       {"add", ".YAV-live.lock"},
       "yav: Invalid name \".YAV-live.lock\": yav keeps files of its own by names starting "
       "with .yav; choose another\n",
       ".YAV-live.lock"},
      {"a name Windows reads without its final dot",
       [&](Home& t) { t.setLive(alice); },
       {"add", "work."},
       "yav: Invalid name \"work.\": Windows drops the dot at its end and would read another "
       "name; choose another\n",
       "work."},
      {"e-mail that is no valid name",
       [&](Home& t) { t.setLive(oddEmail); },
       {"add"},
       "yav: The e-mail address al%ice@example.com cannot be a profile name; save this login "
       "with 'yav add <name>'\n",
       "al%ice@example.com"},
      {"no e-mail and no name",
       [&](Home& t) { t.setLive(noEmail); },
       {"add"},
       "yav: Invalid name \"\": use up to 64 letters, digits or . _ - @ +, not starting with -\n",
       "x"},
      {"not logged in",
       [](Home&) {},
       {"add", "work"},
       "yav: Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'\n",
       "work"},
      {"account saved under another name",
       [&](Home& t) {
         t.setLive(alice);
         t.saveProfile("home", alice);
       },
       {"add", "work"},
       "yav: Account alice@example.com is already saved as \"home\" (run 'yav rm home' to "
       "rename it)\n",
       "work"},
      {"account saved, no name given",
       [&](Home& t) {
         t.setLive(alice);
         t.saveProfile("home", alice);
       },
       {"add"},
       "yav: Account alice@example.com is already saved as \"home\" (run 'yav rm home' to "
       "rename it)\n",
       "alice@example.com"},
      {"name checked before the account",
       [&](Home& t) {
         t.setLive(alice);
         t.saveProfile("home", alice);
       },
       {"add", "current"},
       "yav: Name \"current\" is a yav command; choose another name\n",
       "current"},
      {"no account id",
       [&](Home& t) { t.setLive(noId); },
       {"add", "work"},
       "yav: The logged-in account (alice@example.com) has no account id in Claude Code's "
       "config, so yav could never match a profile of it; it was not saved\n",
       "work"},
      {"name held by another account",
       [&](Home& t) {
         t.setLive(alice);
         t.saveProfile("work", bob);
       },
       {"add", "work"},
       "yav: Profile \"work\" already exists for a different account\n",
       "x"},
  };
  for (const Case& c : cases) {
    Home t;
    c.setup(t);
    RunResult r = t.yav(c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_FALSE(t.hasBackup()) << c.name;
    EXPECT_FALSE(t.hasProfile(c.absent)) << c.name;
    if (t.hasProfile("home")) t.expectProfile("home", alice);
    if (t.hasProfile("work")) t.expectProfile("work", bob);
  }
}

TEST_F(AccountCommands, ListShowsCountTableAndLegend) {
  // An empty list is no error: the hint goes to standard output and the status is 0.
  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No saved accounts. Add one with 'yav login <email>'.\n");

  // The expiry is in milliseconds: 1000000000000 ms is 1000000000 s after 1970, which is
  // 2001-09-09 in UTC and long past. No login is live, so the marker column stays blank though the
  // legend is still printed.
  saveProfile("work", makeLogin("alice", "team", "1000000000000"));
  r = yav({"list"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1 saved account:\n"
            "┌──┬─────────┬───────────────────┬──────┬──────────────────────┐\n"
            "│  │ Profile │ Email             │ Plan │ Login expires        │\n"
            "├──┼─────────┼───────────────────┼──────┼──────────────────────┤\n"
            "│  │ work    │ alice@example.com │ Team │ 2001-09-09 (expired) │\n"
            "└──┴─────────┴───────────────────┴──────┴──────────────────────┘\n"
            "(*) Active\n");
}

TEST_F(AccountCommands, ListInVietnameseMarksTheLiveAccount) {
  Login bob = makeLogin("bob", "", "4102444800000");  // 2100-01-01 00:00:00 UTC
  saveProfile("work", makeLogin("alice", "max", "1000000000000"));
  saveProfile("bob", bob);
  // Saved last but expected first in the table: the order is not that of saving, and a capital Z
  // sorts before small letters by byte value. Its expiry of 0 shows as a dash.
  saveProfile("Zed", makeLogin("zed", "pro"));
  setLive(bob);

  // Whole days are left after rounding down, so 90000 seconds to go count as 1 day. The count is
  // taken before and after the run, and either is accepted, since midnight UTC may pass in
  // between.
  auto daysLeft = [] {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return std::to_string((4102444800LL - now) / 86400);
  };
  std::string before = daysLeft();
  RunResult r = yav({"ls"}, "", "vi");
  std::string after = daysLeft();
  // The borders are drawn for a day count of five digits: 16 columns before it, 5 for it and 6
  // after it make the 27 of the widest cell. With fewer digits the column would be narrower and
  // this text would no longer match.
  auto want = [](const std::string& days) {
    return "3 tài khoản đã lưu:\n"
           "┌───┬─────────────┬───────────────────┬─────┬─────────────────────────────┐\n"
           "│   │ Tên profile │ Email             │ Gói │ Đăng nhập hết hạn           │\n"
           "├───┼─────────────┼───────────────────┼─────┼─────────────────────────────┤\n"
           "│   │ Zed         │ zed@example.com   │ Pro │ -                           │\n"
           "│ * │ bob         │ bob@example.com   │ Pro │ 2100-01-01 (còn " +
           days +
           " ngày) │\n"
           "│   │ work        │ alice@example.com │ Max │ 2001-09-09 (đã hết hạn)     │\n"
           "└───┴─────────────┴───────────────────┴─────┴─────────────────────────────┘\n"
           "(*) Đang dùng\n";
  };
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == want(before) || r.out == want(after)) << r.out;
}

// One person with one address in a personal organization and in a Team
// seat: Claude Code keeps two logins, with one account id and two
// organization ids, and each must stay in its own profile through every
// save.
Login orgLogin(const std::string& org, int generation) {
  Login l = makeLogin("alice", org == "team" ? "team" : "max", "0", generation);
  l.credentials.insert(l.credentials.find("\"scopes\""),
                       "\"organizationUuid\":\"org-" + org + "\",");
  l.account.insert(l.account.size() - 1, ", \"organizationUuid\": \"org-" + org +
                                             "\", \"organizationName\": \"" + org + " org\"");
  return l;
}

TEST_F(AccountCommands, OnePersonInTwoOrganizationsIsTwoAccounts) {
  setLive(orgLogin("personal", 1));
  ASSERT_EQ(yav({"add", "me"}).status, 0);
  // Logged in to the Team seat, the login is a new account.
  setLive(orgLogin("team", 1));
  RunResult r = yav({"add", "team"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Saved \"team\" (alice@example.com)\n");
  expectProfile("me", orgLogin("personal", 1));
  expectProfile("team", orgLogin("team", 1));

  // Refreshed tokens go home to their own organization's profile, both ways.
  setLive(orgLogin("team", 2));
  r = yav({"me"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectProfile("team", orgLogin("team", 2));
  expectProfile("me", orgLogin("personal", 1));
  setLive(orgLogin("personal", 2));
  r = yav({"team"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectProfile("me", orgLogin("personal", 2));
  expectProfile("team", orgLogin("team", 2));
  EXPECT_EQ(yavtest::readFile(credentialsPath()), orgLogin("team", 2).credentials);

  // The list tells the two apart by their organization.
  r = yav({"ls"});
  EXPECT_EQ(r.out,
            "2 saved accounts:\n"
            "┌───┬─────────┬──────────────────────────────────┬──────┬───────────────┐\n"
            "│   │ Profile │ Email                            │ Plan │ Login expires │\n"
            "├───┼─────────┼──────────────────────────────────┼──────┼───────────────┤\n"
            "│   │ me      │ alice@example.com (personal org) │ Max  │ -             │\n"
            "│ * │ team    │ alice@example.com (team org)     │ Team │ -             │\n"
            "└───┴─────────┴──────────────────────────────────┴──────┴───────────────┘\n"
            "(*) Active\n");
  r = yav({"ls", "--json"});
  auto [doc, err] = yav::json::decodeObject(r.out);
  ASSERT_FALSE(err) << r.out;
  EXPECT_NE(r.out.find("\"organization\": \"team org\""), std::string::npos) << r.out;
  r = yav({"current", "--json"});
  EXPECT_NE(r.out.find("\"name\": \"team\""), std::string::npos) << r.out;
}

// A profile saved from a config that named no organization may be either
// organization's: a login of a known one is not filed under it.
TEST_F(AccountCommands, AProfileWithoutAnOrganizationTakesNoOrganizationsTokens) {
  Login plain = makeLogin("alice");
  saveProfile("old", plain);
  saveProfile("bob", makeLogin("bob"));
  setLive(orgLogin("team", 3));
  RunResult r = yav({"bob"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not saved"), std::string::npos) << r.err;
  expectProfile("old", plain);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), orgLogin("team", 3).credentials);
}

// The fields are profile name, address and plan. A login that is not saved has a translated text
// in place of the name and still exits with 0, whereas no login at all is an error.
TEST_F(AccountCommands, CurrentPrintsOneTabSeparatedLine) {
  struct Case {
    const char* name;
    Login live;
    bool saved;
    const char* lang;
    std::string out;
  } cases[] = {
      {"saved", makeLogin("alice", "max"), true, "en", "work\talice@example.com\tMax\n"},
      {"not saved", makeLogin("alice", "max"), false, "en",
       "(Not saved)\talice@example.com\tMax\n"},
      {"not saved, Vietnamese", makeLogin("alice", "max"), false, "vi",
       "(Chưa lưu)\talice@example.com\tMax\n"},
      // The credentials' subscription stands in, as in the table and the JSON.
      {"empty plan", makeLogin("alice", ""), true, "en", "work\talice@example.com\tPro\n"},
  };
  for (const Case& c : cases) {
    Home t;
    t.setLive(c.live);
    if (c.saved) t.saveProfile("work", c.live);
    RunResult r = t.yav({"current"}, "", c.lang);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    // Every form shows the plan alike.
    const std::string plan =
        c.out.substr(c.out.rfind('\t') + 1, c.out.size() - c.out.rfind('\t') - 2);
    EXPECT_NE(t.yav({"current", "--json"}).out.find("\"plan\": \"" + plan + "\""),
              std::string::npos)
        << c.name;
    // ls shows saved profiles, so a login that was not saved has no row to compare.
    if (c.saved) {
      EXPECT_NE(t.yav({"ls", "--json"}).out.find("\"plan\": \"" + plan + "\""), std::string::npos)
          << c.name;
      EXPECT_NE(t.yav({"ls"}).out.find("│ " + plan + " "), std::string::npos) << c.name;
    }
    EXPECT_FALSE(t.hasBackup()) << c.name;
  }

  // The cases above used homes of their own, so the fixture's home still has no login.
  RunResult r = yav({"whoami"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "yav: Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'\n");
}

// Names and addresses come from files anyone can write. Whatever control
// bytes they hold reach no terminal: every text for people shows them as
// escapes, with the table's columns fitted to what is shown, while the JSON
// forms carry the exact text.
TEST_F(AccountCommands, ControlCharactersFromFilesShowAsEscapes) {
  // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
  // the 3 and 1 of "31m" would become part of it. The bytes c2 9b are U+009B, a control character
  // outside ASCII.
  const std::string email =
      "tr\xe1\xba\xa7n\x1b[2J\n\a\xc2\x9b"
      "31m@x.com";
  const std::string shown = "tr\xe1\xba\xa7n\\x1b[2J\\n\\a\\u009b31m@x.com";
  Login eve = makeLogin("eve", "m\x1b]0;x\x07");
  // JSON does not allow raw control bytes in a string, and makeLogin puts its plan in as it
  // stands. The account text is therefore built again with proper escapes, and just the
  // credentials from makeLogin are kept.
  eve.account =
      "{\"accountUuid\": \"uuid-eve\", \"emailAddress\": " + yav::json::encodeString(email) +
      ", \"planDisplayName\": \"m\\u001b]0;x\\u0007\"}";
  Login alice = makeLogin("alice");
  saveProfile("work", eve);
  saveProfile("home", alice);
  setLive(alice);

  // The address takes 30 columns as shown, each escape counted by its visible characters and the
  // accented letter as one. Widths taken from the raw bytes would push the borders out of line.
  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "2 saved accounts:\n"
            "┌───┬─────────┬────────────────────────────────┬─────────────┬───────────────┐\n"
            "│   │ Profile │ Email                          │ Plan        │ Login expires │\n"
            "├───┼─────────┼────────────────────────────────┼─────────────┼───────────────┤\n"
            "│ * │ home    │ alice@example.com              │ Max         │ -             │\n"
            "│   │ work    │ " +
                shown +
                " │ M\\x1b]0;x\\a │ -             │\n"
                "└───┴─────────┴────────────────────────────────┴─────────────┴───────────────┘\n"
                "(*) Active\n");

  // The switch may leave alice's login because it is saved as "home". From here on eve's is the
  // live one, which the calls of current below depend on.
  r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Switched to \"work\" (" + shown + ")\n");
  r = yav({"current"});
  EXPECT_EQ(r.out, "work\t" + shown + "\tM\\x1b]0;x\\a\n");
  r = yav({"current", "--json"});
  EXPECT_NE(r.out.find("\"email\": " + yav::json::encodeString(email) + ","), std::string::npos)
      << r.out;
  r = yav({"ls", "--json"});
  EXPECT_NE(r.out.find("\"email\": " + yav::json::encodeString(email) + ","), std::string::npos)
      << r.out;

  // The messages of errors, from any part of yav, as well.
  std::remove(profileFile("work", "credentials.json").c_str());
  std::remove(profileFile("work", "account.json").c_str());
  // With the files of "work" gone, the live login of eve has no profile, so switching away is
  // refused. The hint asks for a <name> because this address could not serve as a profile name.
  r = yav({"home"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "yav: The logged-in account (" + shown +
                ") is not saved; run 'yav add <name>' first so you do not lose that login\n");
}

TEST_F(AccountCommands, RemoveAsksAboutTheFullNameAndDeletesOnlyOnYes) {
  // The answer is compared as a whole: "yes please" does not count as a yes. The Vietnamese "có"
  // is accepted in capitals, which needs case folding beyond ASCII, and with the \r of a Windows
  // line end.
  struct Case {
    const char* name;
    std::string input;
    bool deleted;
  } cases[] = {
      {"y", "y\n", true},          {"có in capitals", "C\xC3\x93\r\n", true},
      {"n", "n\n", false},         {"empty line", "\n", false},
      {"end of input", "", false}, {"other text", "yes please\n", false},
  };
  Login alice = makeLogin("alice"), bob = makeLogin("bob");
  for (const Case& c : cases) {
    Home t;
    t.saveProfile("work", alice);
    t.saveProfile("home", bob);
    // Deleting the logged-in account's profile is allowed and leaves its login.
    t.setLive(alice);

    // "WO" is a shortened name in the wrong case. The question has to show the full "work", so
    // that the person sees which profile is about to go.
    RunResult r = t.yav({"rm", "WO"}, c.input);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    // The result follows the question on the same line because the piped answer is not echoed.
    // Canceling is a normal outcome with status 0.
    EXPECT_EQ(r.out, std::string("Delete profile \"work\"? [y/N] ") +
                         (c.deleted ? "Deleted \"work\" (the logged-in account is not affected)\n"
                                    : "Canceled\n"))
        << c.name;
    EXPECT_EQ(t.hasProfile("work"), !c.deleted) << c.name;
    t.expectProfile("home", bob);
    EXPECT_EQ(yavtest::readFile(t.credentialsPath()), alice.credentials) << c.name;
    EXPECT_EQ(yavtest::readFile(t.configPath()), configOf(alice)) << c.name;
    EXPECT_FALSE(t.hasBackup()) << c.name;
  }
}

TEST_F(AccountCommands, RemoveReportsUnknownAndAmbiguousNamesWithoutAsking) {
  saveProfile("work", makeLogin("alice"));
  saveProfile("work2", makeLogin("bob"));
  struct Case {
    std::string arg, err;
  } cases[] = {
      {"w", "yav: \"w\" matches several profiles (work, work2); type more characters\n"},
      {"zzz", "yav: No such profile \"zzz\"; see 'yav ls'\n"},
  };
  for (const Case& c : cases) {
    // A "y" is waiting on the input, so a question asked by mistake would be answered and the
    // profile deleted. The empty output shows that the name is resolved before anything is asked.
    RunResult r = yav({"remove", c.arg}, "y\n");
    EXPECT_EQ(r.status, 1) << c.arg;
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, c.err) << c.arg;
  }
  EXPECT_TRUE(hasProfile("work"));
  EXPECT_TRUE(hasProfile("work2"));

  // An exact name wins over the longer name it is a prefix of.
  RunResult r = yav({"rm", "work"}, "y\n");
  EXPECT_EQ(r.out,
            "Delete profile \"work\"? [y/N] Deleted \"work\" (the logged-in account is not "
            "affected)\n");
  EXPECT_FALSE(hasProfile("work"));
  EXPECT_TRUE(hasProfile("work2"));
}

}  // namespace
