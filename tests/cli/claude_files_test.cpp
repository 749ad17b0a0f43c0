// Which files Claude Code really uses, through the real binary: the config
// of its older layout (<claude folder>/.config.json), which it prefers to
// ~/.claude.json, and which running Claude Codes a switch concerns.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

class ClaudeFiles : public yavtest::ClaudeHome {};

class OlderConfig : public yavtest::ClaudeHome {
 protected:
  std::string olderPath() const { return home.at(".claude/.config.json"); }
  std::string twoConfigsNote() const {
    return "Note: both " + olderPath() + " and " + configPath() +
           " exist; Claude Code uses the first as its config, and so does yav, which leaves both "
           "files as they are.\n";
  }
};

// What a new user met: ~/.claude/.config.json names the account whose
// tokens are live, ~/.claude.json an older one. yav must take the account
// from the file Claude Code reads, so the live tokens are never filed
// under the other account.
TEST_F(OlderConfig, TheAccountIsTheOneClaudeCodeReads) {
  Login m = makeLogin("m"), a = makeLogin("a"), l = makeLogin("l");
  saveProfile(m);
  saveProfile(a);
  writeFile(credentialsPath(), l.credentials);
  writeFile(olderPath(), configOf(l));
  writeFile(configPath(), configOf(a));

  RunResult r = yav({"m"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, twoConfigsNote());
  EXPECT_EQ(r.err,
            "yav: The logged-in account (l@example.com) is not saved; run 'yav add' first so "
            "you do not lose that login\n");
  expectProfile("a", a);
  expectProfile("m", m);
  EXPECT_EQ(readFile(credentialsPath()), l.credentials);
  EXPECT_EQ(readFile(olderPath()), configOf(l));
  EXPECT_EQ(readFile(configPath()), configOf(a));

  // Saved, l is left for m; only the file Claude Code reads changes.
  r = yav({"add", "l"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = yav({"m"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, twoConfigsNote() + "Switched to \"m\" (m@example.com)\n");
  expectProfile("l", l);
  EXPECT_EQ(readFile(credentialsPath()), m.credentials);
  EXPECT_EQ(readFile(olderPath()), rewrittenConfigOf(m));
  EXPECT_EQ(readFile(configPath()), configOf(a));
  EXPECT_FALSE(yav::fs::exists(olderPath() + ".lock"));

  r = yav({"current"});
  EXPECT_EQ(r.out, twoConfigsNote() + "m\tm@example.com\tPro\n");
  // Output for programs stays one document.
  r = yav({"current", "--json"});
  EXPECT_EQ(r.out.find("Note:"), std::string::npos) << r.out;
}

// Claude Code passes over an older config that is no file or is empty
// beside a usual one, and takes it otherwise; yav follows, and never makes
// one.
TEST_F(OlderConfig, ClaudeCodesChoiceIsFollowed) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  enum class Older { None, Whole, Empty, Folder };
  struct Case {
    const char* name;
    bool usual;  // ~/.claude.json is there
    Older older;
    bool olderIsUsed;
  };
  const Case cases[] = {
      {"only the older file", false, Older::Whole, true},
      {"both", true, Older::Whole, true},
      {"an empty older file beside the usual one", true, Older::Empty, false},
      {"an older folder", true, Older::Folder, false},
      {"no older file", true, Older::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(yav::fs::removeAll(olderPath()));
    ASSERT_FALSE(yav::fs::removeAll(configPath()));
    writeFile(credentialsPath(), home1.credentials);
    if (c.usual) writeFile(configPath(), configOf(home1));
    if (c.older == Older::Whole) writeFile(olderPath(), configOf(home1));
    if (c.older == Older::Empty) writeFile(olderPath(), "");
    if (c.older == Older::Folder) yavtest::makeDirs(olderPath());

    RunResult r = yav({"work"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectProfile("home", home1);
    EXPECT_EQ(readFile(credentialsPath()), work.credentials);
    if (c.olderIsUsed) {
      EXPECT_EQ(readFile(olderPath()), rewrittenConfigOf(work));
      EXPECT_EQ(yav::fs::exists(configPath()), c.usual);
      if (c.usual) {
        EXPECT_EQ(readFile(configPath()), configOf(home1));
      }
    } else {
      EXPECT_EQ(readFile(configPath()), rewrittenConfigOf(work));
      if (c.older == Older::Empty) {
        EXPECT_EQ(readFile(olderPath()), "");
      }
      if (c.older == Older::None) {
        EXPECT_FALSE(yav::fs::exists(olderPath()));
      }
    }
    r = yav({"home"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
}

// A damaged older config stops a switch as a damaged ~/.claude.json does,
// naming the file, and nothing changes.
TEST_F(OlderConfig, ADamagedOneIsNamedAndNothingChanges) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  writeFile(credentialsPath(), home1.credentials);
  writeFile(olderPath(), "{\"oauthAccount\": ");

  RunResult r = yav({"work"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(olderPath() + ": invalid JSON"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(olderPath()), "{\"oauthAccount\": ");
  EXPECT_EQ(readFile(credentialsPath()), home1.credentials);
  EXPECT_FALSE(yav::fs::exists(configPath()));
  expectProfile("home", home1);
  expectProfile("work", work);
}

// Credentials Claude Code would not use are no login to show, whatever the
// config names; they are still kept by every command that replaces them.
TEST_F(OlderConfig, CredentialsClaudeCodeWouldNotUseShowAsNotLoggedIn) {
  Login home1 = makeLogin("home");
  saveProfile(home1);
  writeFile(configPath(), configOf(home1));
  for (const char* credentials : {"", "{\"claudeAiOauth\": ", "{\"claudeAiOauth\": {}}"}) {
    SCOPED_TRACE(credentials);
    writeFile(credentialsPath(), credentials);
    RunResult r = yav({"current"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "yav: Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'\n");
    EXPECT_EQ(yav({"current", "--json"}).out, "{\n  \"loggedIn\": false\n}\n");
    EXPECT_EQ(yav({"ls"}).out.find("\u2502 * \u2502"), std::string::npos);
  }
}

// With CLAUDE_CONFIG_DIR the older file sits in that folder.
TEST_F(OlderConfig, InAConfigFolder) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  const std::string dir = home.at("cfg");
  yavtest::makeDirs(dir);
  writeFile(dir + "/.credentials.json", home1.credentials);
  writeFile(dir + "/.config.json", configOf(home1));

  yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"work"});
  opts.env["CLAUDE_CONFIG_DIR"] = dir;
  RunResult r = yavtest::runYav(opts);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir + "/.config.json"), rewrittenConfigOf(work));
  EXPECT_FALSE(yav::fs::exists(dir + "/.claude.json"));
  EXPECT_FALSE(yav::fs::exists(configPath()));
  expectProfile("home", home1);
}

// CLAUDE_CONFIG_DIR set to the usual claude folder: Claude Code reads
// ~/.claude/.claude.json beside the usual ~/.claude/.credentials.json, so
// one credentials file stands beside two configs. Whose tokens it holds is
// told by the credentials where Claude Code wrote its ids into them, and
// nothing is filed where the two configs disagree and nothing tells.
class SharedCredentials : public yavtest::ClaudeHome {
 protected:
  // l's login as Claude Code writes it at a login: with the ids inside.
  static Login withIds(Login l) {
    const std::string at = "\"scopes\"";
    l.credentials.insert(l.credentials.find(at), "\"accountUuid\": \"uuid-" + l.name + "\",\n    ");
    return l;
  }
  RunResult fromClaudeFolder(const std::vector<std::string>& args) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    opts.env["CLAUDE_CONFIG_DIR"] = home.at(".claude");
    return yavtest::runYav(opts);
  }
};

TEST_F(SharedCredentials, TheTokensGoToTheAccountTheyNameOrNowhere) {
  struct Case {
    const char* name;
    bool ids;
  };
  for (const Case c : {Case{"the credentials name a", true}, Case{"nothing tells", false}}) {
    SCOPED_TRACE(c.name);
    yavtest::removeAll(home.at(".yavhome"));
    Login a = makeLogin("a", 1), b = makeLogin("b"), cc = makeLogin("c");
    if (c.ids) a = withIds(a);
    for (const Login& l : {a, b, cc}) saveProfile(l);
    // a is live in the usual layout, refreshed since it was saved; the
    // folder's own config names c.
    Login refreshed = c.ids ? withIds(makeLogin("a", 2)) : makeLogin("a", 2);
    writeFile(credentialsPath(), refreshed.credentials);
    writeFile(configPath(), configOf(a));
    writeFile(home.at(".claude/.claude.json"), configOf(cc));

    RunResult r = fromClaudeFolder({"b"});
    expectProfile("c", cc);
    expectProfile("b", b);
    if (c.ids) {
      EXPECT_EQ(r.status, 0) << r.err;
      expectProfile("a", refreshed);
      EXPECT_EQ(readFile(credentialsPath()), b.credentials);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "yav: " + credentialsPath() +
                           " is the credentials file of two configs that name different accounts "
                           "(" +
                           home.at(".claude/.claude.json") + " and " + configPath() +
                           "), and whose tokens it holds cannot be told; nothing was changed. Use "
                           "one claude folder per account: unset CLAUDE_CONFIG_DIR, or point it at "
                           "a folder of its own\n");
      expectProfile("a", a);
      EXPECT_EQ(readFile(credentialsPath()), refreshed.credentials);
      // Nor is it saved under the config's account by add.
      r = fromClaudeFolder({"add", "c2"});
      EXPECT_EQ(r.status, 1);
      EXPECT_FALSE(yavtest::fileExists(profileFile("c2", "credentials.json")));
    }
  }
}

// A login split by hand or by a switch cut off in another layout: the
// credentials name a, the config names c. add never files a's tokens as c.
TEST_F(SharedCredentials, AddRefusesTokensThatNameAnotherAccount) {
  Login a = withIds(makeLogin("a")), cc = makeLogin("c");
  writeFile(credentialsPath(), a.credentials);
  writeFile(configPath(), configOf(cc));
  RunResult r = yav({"add", "c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: The tokens in " + credentialsPath() +
                       " belong to another account than the one " + configPath() +
                       " names, so they were not saved under it; log in again with 'yav login' "
                       "to make the two agree\n");
  EXPECT_FALSE(yavtest::fileExists(profileFile("c", "credentials.json")));
}

// A config larger than Claude Code reads (a sparse file of 10 GB costs
// no disk): every command stops at the bound instead of reading it. The
// looks take it for a config without an account, as they take a damaged
// one, and say why; a switch refuses it; the status line prints its line.
TEST_F(ClaudeFiles, AConfigTooLargeToReadIsNotRead) {
  Login mine = makeLogin("home"), work = makeLogin("work");
  saveProfile(mine);
  saveProfile(work);
  setLive(mine);
  const std::string tooLarge = configPath() +
                               " is larger than Claude Code can read (2048 MB); yav reads none of "
                               "it and changes nothing\n";
  const std::vector<std::vector<std::string>> looks = {{"ls"}, {"ls", "--json"}, {"statusline"}};
  std::vector<RunResult> damaged;
  writeFile(configPath(), "{\"oauthAccount\": ");
  for (const auto& args : looks) damaged.push_back(yav(args, "{}\n"));

  const std::pair<const char*, std::string> heads[] = {
      {"nothing but zeros", ""},
      {"the account, then zeros", configOf(mine)},
  };
  for (const auto& [what, head] : heads) {
    SCOPED_TRACE(what);
    writeFile(configPath(), head);
    std::filesystem::resize_file(configPath(), std::uint64_t{10} << 30);
    auto timed = [&](const std::vector<std::string>& args) {
      const auto start = std::chrono::steady_clock::now();
      RunResult r = yav(args, "{}\n");
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << args[0];
      return r;
    };
    for (std::size_t i = 0; i < looks.size(); ++i) {
      RunResult r = timed(looks[i]);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // Only the table says why no account is active.
      EXPECT_EQ(r.out,
                (looks[i] == std::vector<std::string>{"ls"} ? tooLarge : "") + damaged[i].out);
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"current"}, {"work"}}) {
      RunResult r = timed(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "yav: " + tooLarge);
    }
    // A session carries nothing over from it, and starts.
    RunResult run = timed({"run", "work", "exit", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(yav::fs::fileSize(configPath()), std::uint64_t{10} << 30);
    EXPECT_EQ(readFile(credentialsPath()), mine.credentials);
    expectProfile("home", mine);
    expectProfile("work", work);
  }
}

}  // namespace
