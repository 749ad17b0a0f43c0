// No login is lost to a damaged or deleted file or to a switch cut off
// halfway: credentials whose bytes exist nowhere else are either saved into
// their own account's profile or kept in a file of their own that yav names.
// Driven through the real binary in a scratch home.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/fs.hpp"
#include "support/claude_home.hpp"
#include "support/files.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;

// The copies yav kept in dir: every "credentials.<date>….json" file.
std::vector<std::string> keptIn(const std::string& dir) {
  std::vector<std::string> kept;
  auto [entries, err] = yav::fs::readDir(dir);
  for (const yav::fs::DirEntry& e : entries) {
    if (e.name != "credentials.json" && e.name.starts_with("credentials.") &&
        e.name.ends_with(".json")) {
      kept.push_back(yav::fs::join({dir, e.name}));
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

class Keeping : public yavtest::ClaudeHome {
 protected:
  Login alice = makeLogin("alice"), bob = makeLogin("bob");

  void SetUp() override {
    ClaudeHome::SetUp();
    saveProfile(alice);
    saveProfile(bob);
  }
  std::string profileDir(const std::string& name) const {
    return home.at(".yavhome/profiles/" + name);
  }
  std::string keptDir() const { return home.at(".yavhome/kept"); }
  std::string record() const { return credentialsPath() + ".yav-switch"; }
};

// A damaged credentials file in Claude Code's place: an empty one is no
// login and is never saved; any other text might be a later Claude Code's
// format, so it is carried into the profile, and the profile's previous
// credentials are kept beside it.
TEST_F(Keeping, DamagedLiveCredentialsNeverReplaceTheGoodCopy) {
  const std::string good = alice.credentials;
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not json", "not json"},
      {"cut off", good.substr(0, 60)},
      {"null", "null"},
      {"another object", R"({"someLaterShape":{"token":"test-x"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    yavtest::removeAll(home.at(".yavhome/profiles"));
    saveProfile(alice);
    saveProfile(bob);
    setLive(alice);
    yavtest::writeFile(credentialsPath(), c.text);

    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> kept = keptIn(profileDir("alice"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), good);
    EXPECT_EQ(readFile(profileFile("alice", "credentials.json")), c.text);
    EXPECT_EQ(r.out,
              "The new credentials of alice are not a login yav knows; its previous ones "
              "were kept in " +
                  kept[0] + "\nSwitched to \"bob\" (bob@example.com)\n");
    EXPECT_EQ(readFile(credentialsPath()), bob.credentials);
    if (yavtest::kHasModes) {
      EXPECT_EQ(yavtest::fileMode(kept[0]), 0600u);
    }

    // Coming back and leaving again with the same text keeps no second copy.
    ASSERT_EQ(yav({"alice"}).status, 0);
    ASSERT_EQ(yav({"bob"}).status, 0);
    EXPECT_EQ(keptIn(profileDir("alice")).size(), 1u);
  }
}

TEST_F(Keeping, AnEmptyCredentialsFileIsNoLogin) {
  for (const char* empty : {"", " \n"}) {
    SCOPED_TRACE(testing::PrintToString(empty));
    setLive(alice);
    yavtest::writeFile(credentialsPath(), empty);

    // Nothing to save: alice's profile keeps her good tokens.
    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Claude Code's credentials file " + credentialsPath() +
                         " was empty; nothing was saved from it\nSwitched to \"bob\" "
                         "(bob@example.com)\n");
    expectProfile("alice", alice);
    EXPECT_EQ(readFile(credentialsPath()), bob.credentials);

    // Saving it is refused, naming the file.
    setLive(alice);
    yavtest::writeFile(credentialsPath(), empty);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"add"}, {"add", "other"}}) {
      r = yav(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "yav: Claude Code's credentials file " + credentialsPath() +
                           " is empty: it holds no login to save\n");
    }
    expectProfile("alice", alice);
    EXPECT_FALSE(yavtest::fileExists(profileDir("other")));
  }

  // A profile holding an empty file is never installed.
  setLive(bob);
  yavtest::writeFile(profileFile("alice", "credentials.json"), "");
  RunResult r = yav({"alice"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: The profile file " + profileFile("alice", "credentials.json") +
                       " is empty; save that account again with 'yav add' while it is logged in\n");
  EXPECT_EQ(readFile(credentialsPath()), bob.credentials);
}

// The login is there, but whose it is cannot be told: Claude Code still
// uses such tokens, so they are kept in a file of their own before anything
// replaces them.
TEST_F(Keeping, TokensBesideNoKnownAccountAreKeptBeforeAnySwitch) {
  Login fresh = makeLogin("bob", 2);  // refreshed, in no profile
  struct Case {
    const char* name;
    std::string config;  // "" deletes the config
  };
  const Case cases[] = {
      {"config deleted", ""},
      {"no oauthAccount", R"({"theme": "dark"})"},
      {"account without id", R"({"oauthAccount": {"emailAddress": "bob@example.com"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    yavtest::removeAll(keptDir());
    yavtest::writeFile(credentialsPath(), fresh.credentials);
    if (c.config.empty()) {
      yavtest::removeAll(configPath());
    } else {
      yavtest::writeFile(configPath(), c.config);
    }

    RunResult r = yav({"alice"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> kept = keptIn(keptDir());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), fresh.credentials);
    EXPECT_EQ(r.out, "Claude Code's login belongs to no account yav can name, so it was kept in " +
                         kept[0] + "\nSwitched to \"alice\" (alice@example.com)\n");
    EXPECT_EQ(readFile(credentialsPath()), alice.credentials);
    expectProfile("bob", bob);
    if (yavtest::kHasModes) {
      EXPECT_EQ(yavtest::fileMode(keptDir()), 0700u);
      EXPECT_EQ(yavtest::fileMode(kept[0]), 0600u);
    }
  }

  // Bytes a profile holds already lose nothing: no copy is made of them.
  yavtest::removeAll(keptDir());
  yavtest::writeFile(credentialsPath(), bob.credentials);
  yavtest::removeAll(configPath());
  RunResult r = yav({"alice"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Switched to \"alice\" (alice@example.com)\n");
  EXPECT_TRUE(keptIn(keptDir()).empty());

  // Neither does a login replace them unseen.
  yavtest::writeFile(credentialsPath(), fresh.credentials);
  yavtest::removeAll(configPath());
  Login carol = makeLogin("carol");
  claude.loginGives(carol.credentials, configOf(carol));
  r = yav({"login"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(keptIn(keptDir()).size(), 1u);
  EXPECT_EQ(readFile(keptIn(keptDir())[0]), fresh.credentials);
  expectProfile("carol@example.com", carol);
}

// A run killed between the two renames leaves the new credentials beside
// the old account's name, and a note of the switch. The next run finishes
// the switch before anything else, and never files one account's tokens
// under the other.
TEST_F(Keeping, TheNextRunPutsRightASwitchCutOffHalfway) {
  Login bobLater = makeLogin("bob", 2);  // Claude Code refreshed since
  Login aliceLater = makeLogin("alice", 2);
  struct Case {
    const char* name;
    std::string credentials;  // live, beside alice's account
    std::string out;          // what the next run says first
    bool kept;
  };
  const Case cases[] = {
      {"credentials replaced", bob.credentials, "Finished a switch to bob that was cut off\n",
       false},
      {"credentials untouched", alice.credentials, "", false},
      {"replaced, then refreshed", bobLater.credentials, "kept", true},
      {"untouched, then refreshed", aliceLater.credentials, "kept", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    yavtest::removeAll(keptDir());
    saveProfile(alice);
    saveProfile(bob);
    setLive(alice);
    yavtest::writeFile(credentialsPath(), c.credentials);
    yavtest::writeFile(record(), "{\"to\": \"bob\"}\n");
    yavtest::writeFile(credentialsPath() + ".yav.tmp", "left by the killed run");
    yavtest::writeFile(configPath() + ".yav.tmp", "left by the killed run");

    RunResult r = yav({"bob"});
    EXPECT_EQ(r.status, 0) << r.err;
    bool finished = c.credentials != alice.credentials;
    std::string then = finished ? "Already using \"bob\" (bob@example.com)\n"
                                : "Switched to \"bob\" (bob@example.com)\n";
    std::vector<std::string> kept = keptIn(keptDir());
    if (c.kept) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readFile(kept[0]), c.credentials);
      EXPECT_EQ(r.out,
                "Finished a switch to bob that was cut off; Claude Code had changed its "
                "login since, so that login was kept in " +
                    kept[0] + "\n" + then);
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(r.out, c.out + then);
    }
    // Either way the login is whole, and each profile holds its own.
    EXPECT_EQ(readFile(credentialsPath()), bob.credentials);
    EXPECT_EQ(readFile(configPath()), rewrittenConfigOf(bob));
    expectProfile("alice", alice);
    expectProfile("bob", bob);
    EXPECT_FALSE(yavtest::fileExists(record()));
    EXPECT_FALSE(yavtest::fileExists(credentialsPath() + ".yav.tmp"));
    EXPECT_FALSE(yavtest::fileExists(configPath() + ".yav.tmp"));
  }
}

// An e-mail address that cannot be a profile name ends every path with the
// one instruction that works.
TEST_F(Keeping, AnEmailThatCannotBeANameAsksForOne) {
  const std::string email = "al%ice@example.com";
  Login odd = {"odd", makeLogin("odd").credentials,
               R"({"accountUuid":"uuid-odd","emailAddress":"al%ice@example.com"})"};
  claude.loginGives(odd.credentials, configOf(odd));
  const std::string needsName = "yav: The e-mail address " + email +
                                " cannot be a profile name; save this login with 'yav add "
                                "<name>'\n";
  RunResult r = yav({"login", "alice@example.com"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, needsName);

  r = yav({"bob"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: The logged-in account (" + email +
                       ") is not saved; run 'yav add <name>' first so you do not lose that "
                       "login\n");
  r = yav({"add"});
  EXPECT_EQ(r.err, needsName);
  r = yav({"add", "odd"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The login went live through a switch, which lays out the account.
  EXPECT_EQ(yavtest::readFile(profileFile("odd", "credentials.json")), odd.credentials);
  EXPECT_EQ(
      yavtest::readFile(profileFile("odd", "account.json")),
      "{\n    \"accountUuid\": \"uuid-odd\",\n    \"emailAddress\": \"al%ice@example.com\"\n  }");
  r = yav({"bob"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
