// yav against the real Claude Code (on Windows, its claude.exe under Wine):
// what yav writes must be what Claude Code itself reads back, and
// `yav logout` must drive Claude Code's own logout. Claude Code runs cut off
// from the network, so the made-up tokens never leave the machine. Each run
// of the Windows Claude Code under Wine takes seconds, so every test here
// asks it as little as it can.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "claude/login.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RealLogin;
using yavtest::RunResult;

class RealClaude : public yavtest::RealClaudeHome {};

TEST_F(RealClaude, ClaudeCodeSeesEachSwitch) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  // There and back: the second switch starts from a config that Claude Code
  // itself rewrote on its run after the first.
  for (const RealLogin* to : {&bob, &alice}) {
    SCOPED_TRACE("to " + to->who);
    std::map<std::string, std::string> kept = membersBesideAccount();
    RunResult r = yav({to->who});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(yavtest::readFile(credentialsPath()), to->credentials);
    EXPECT_EQ(yavtest::readFile(credentialsPath()),
              yavtest::readFile(profileFile(*to, "credentials.json")));
    if (yavtest::kHasModes) {
      EXPECT_EQ(yavtest::fileMode(credentialsPath()), 0600u);
    }
    EXPECT_EQ(liveUuid(), to->uuid);
    // Members that Claude Code added on its last run are kept as well.
    EXPECT_EQ(membersBesideAccount(), kept);

    yavtest::AuthStatus st = authStatus();
    EXPECT_TRUE(st.loggedIn);
    EXPECT_EQ(st.email, to->email());
    expectOwnMembersKept("after the switch and Claude Code's own run");
  }
}

// A session hands Claude Code a folder of the account's own: Claude Code
// finds the account's login there, while the live files keep the other's.
TEST_F(RealClaude, ClaudeCodeInASessionIsTheSessionsAccount) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  const std::string folder = inHome(".yavhome/sessions/" + bob.email() + "/claude");
  RunResult r = yav({"run", "bob", "auth", "status", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto [s, err] = yav::json::decodeObject(r.out);
  ASSERT_FALSE(err) << "auth status in the session: " << r.out << r.err;
  EXPECT_EQ(s["loggedIn"], "true");
  EXPECT_EQ(yav::json::decodeString(s["email"]).value_or(""), bob.email());
  EXPECT_EQ(yav::json::decodeString(s["configDirectory"]).value_or(""), folder);
  EXPECT_EQ(authStatus().email, alice.email());
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);
  // Once the session is over its folder holds no tokens, and Claude Code
  // started there by hand finds no login.
  EXPECT_FALSE(yavtest::fileExists(yav::fs::join({folder, ".credentials.json"})));
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bob.credentials);
}

// Claude Code keeps its tokens in the folder CLAUDE_SECURESTORAGE_CONFIG_DIR
// names, on every system: yav must switch them there, and Claude Code in a
// session must not be sent there, to the live ones.
TEST_F(RealClaude, TheTokensAreWhereClaudeCodesSecureStorageIs) {
  tokensFolder = "store";
  yavtest::makeDirs(inHome("store"));
  yavtest::makeDirs(inHome(".claude"));
  // Where Claude Code does not look now: another login.
  const std::string usual = inHome(".claude/.credentials.json");
  const std::string other = yavtest::makeRealLogin("carol", "Carol", '3').credentials;
  yavtest::writeFile(usual, other);
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  ASSERT_EQ(authStatus().email, alice.email()) << "Claude Code no longer keeps its tokens there";

  RunResult r = yav({bob.who});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(authStatus().email, bob.email());

  // A logout there deletes the tokens it finds: the session's own.
  r = yav({"run", alice.who, "auth", "logout"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ended logged out"), std::string::npos) << r.out;
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(authStatus().email, bob.email());
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
  EXPECT_EQ(yavtest::readFile(usual), other);
}

// A folder whose name ends in dots or a blank is that folder, as Claude
// Code reads it, not the one without them (which the system's own reading
// of the path would give on Windows): yav saves and switches the tokens
// Claude Code uses, and leaves the other folder alone.
TEST_F(RealClaude, AConfigFolderIsTheOneClaudeCodeUsesWhateverEndsItsName) {
  // The test's own reads and writes name such a folder as Claude Code does,
  // through yav's file layer: the standard library's, on Windows, drops the
  // dots and blanks too.
  auto put = [](const std::string& path, const std::string& text) {
    ASSERT_FALSE(yav::fs::mkdirAll(yav::fs::dir(path), 0700));
    ASSERT_FALSE(yav::atomicfile::write(path, text, 0600));
  };
  auto got = [](const std::string& path) { return yav::fs::readFile(path).value; };
  const RealLogin carol = yavtest::makeRealLogin("carol", "Carol", '3');
  yavtest::writeFile(inHome("cfg/.credentials.json"), carol.credentials);
  yavtest::writeFile(inHome("cfg/.claude.json"), configWith(carol));
  for (const std::string dir : {"cfg.", "cfg..", "cfg "}) {
    SCOPED_TRACE("[" + dir + "]");
    // Nor can the standard library delete it with the scratch folder, even
    // when a check below stops the case.
    struct Gone {
      std::string path;
      ~Gone() { (void)yav::fs::removeAll(path); }
    } gone{inHome(dir)};
    configDir = dir;
    tokensFolder = dir;
    for (const RealLogin* l : {&bob, &alice}) {
      put(credentialsPath(), l->credentials);
      put(inHome(dir + "/.claude.json"), configWith(*l));
      RunResult r = yav({"add", l->who});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(authStatus().email, alice.email());
    RunResult r = yav({bob.who});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(authStatus().email, bob.email());
    EXPECT_EQ(got(credentialsPath()), bob.credentials);
    EXPECT_EQ(yavtest::readFile(inHome(".yavhome/profiles/alice/credentials.json")),
              alice.credentials);
    EXPECT_EQ(yavtest::readFile(inHome("cfg/.credentials.json")), carol.credentials);
    EXPECT_EQ(yavtest::readFile(inHome("cfg/.claude.json")), configWith(carol));
    ASSERT_FALSE(yav::fs::removeAll(inHome(".yavhome")));
  }
}

// Claude Code's own logout in a session leaves the profile with tokens
// that may have been revoked: the person is told, and what to do.
TEST_F(RealClaude, ALogoutInASessionIsTold) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  std::string bobCredentials = yavtest::readFile(profileFile(bob, "credentials.json"));
  RunResult r = yav({"run", "bob", "auth", "logout"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string told =
      "The session of \"" + bob.email() +
      "\" ended logged out. The profile still holds its tokens from before, which the logout "
      "may have revoked: run 'yav login " +
      bob.email() + "' to log in again, or 'yav rm " + bob.email() + "'\n";
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), told.size())), told) << r.out;
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bobCredentials);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);

  // A session that ends logged in says nothing of the kind.
  r = yav({"run", "bob", "auth", "status"});
  EXPECT_EQ(r.out.find("ended logged out"), std::string::npos) << r.out;
}

TEST_F(RealClaude, LogoutGoesThroughClaudeCodesOwnLogout) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  std::string bobCredentials = yavtest::readFile(profileFile(bob, "credentials.json"));
  std::string bobAccount = yavtest::readFile(profileFile(bob, "account.json"));

  RunResult r = yav({"logout"}, "y\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Logged out alice@example.com."), std::string::npos) << r.out;
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  EXPECT_EQ(config().count("oauthAccount"), 0u);
  EXPECT_FALSE(yavtest::fileExists(inHome(".yavhome/profiles/" + alice.email())));
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bobCredentials);
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "account.json")), bobAccount);
  EXPECT_FALSE(authStatus().loggedIn);
  expectOwnMembersKept("after the logout");
}

// Where the claude folder holds .config.json, Claude Code takes that file
// for its config and leaves ~/.claude.json as it is. yav must read and
// write the account where Claude Code does, and must neither merge, move
// nor delete either file.
TEST_F(RealClaude, ClaudeCodesOlderConfigIsWhereTheAccountGoes) {
  ASSERT_NO_FATAL_FAILURE(logIn(bob));
  RunResult added = yav({"add"});
  ASSERT_EQ(added.status, 0) << added.err;
  // alice logged in where the older config is, beside a config naming bob.
  yavtest::writeFile(credentialsPath(), alice.credentials);
  ASSERT_TRUE(yavtest::setMode(credentialsPath(), 0600));
  yavtest::writeFile(olderConfigPath(), configWith(alice));
  const std::string usual = yavtest::readFile(configPath());
  ASSERT_EQ(authStatus().email, alice.email()) << "Claude Code no longer prefers .config.json";

  added = yav({"add"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
  EXPECT_EQ(yav::claude::parseAccount(yavtest::readFile(profileFile(alice, "account.json"))).uuid,
            alice.uuid);
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bob.credentials);

  // Claude Code's run above added members of its own; they stay too.
  std::map<std::string, std::string> kept = membersBesideAccount(olderConfigPath());
  RunResult r = yav({bob.who});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(liveUuid(olderConfigPath()), bob.uuid);
  EXPECT_EQ(membersBesideAccount(olderConfigPath()), kept);
  EXPECT_EQ(yavtest::readFile(configPath()), usual);
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);

  yavtest::AuthStatus st = authStatus();
  EXPECT_TRUE(st.loggedIn);
  EXPECT_EQ(st.email, bob.email());
  EXPECT_EQ(yavtest::readFile(configPath()), usual);
}

}  // namespace
