// yav against the real Claude Code for Windows with its login in the
// Credential Manager (under Wine, whose Credential Manager the whole test
// run shares): yav must save and switch the item Claude Code reads, in one
// piece or in chunks, and a logout and a session must find it there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/json.hpp"
#include "claude/paths.hpp"
#include "credman/credman.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RealLogin;
using yavtest::RunResult;

const yav::credman::Item kLive =
    yav::claude::credmanItem(yav::claude::keychainService(""), "claude-code-user");

// Every item of the login named by login, as Claude Code files one.
void clearItems(const yav::credman::Item& login) {
  (void)yav::credman::remove(login.target);
  (void)yav::credman::remove(yav::credman::manifestItem(login).target);
  for (std::size_t i = 0; i < 8; ++i) {
    (void)yav::credman::remove(yav::credman::chunkItem(login, i).target);
  }
}

std::optional<std::string> item(const std::string& target) {
  auto [blob, err] = yav::credman::read(target);
  EXPECT_FALSE(err) << err.message();
  return blob;
}

// A login put where Claude Code puts it: one item, or chunks and a manifest.
void putLogin(const yav::credman::Item& login, const std::string& credentials) {
  clearItems(login);
  const yav::credman::Split split = yav::credman::splitLogin(credentials);
  if (split.single) {
    ASSERT_FALSE(yav::credman::write(login, *split.single));
    return;
  }
  for (std::size_t i = 0; i < split.chunks.size(); ++i) {
    ASSERT_FALSE(yav::credman::write(yav::credman::chunkItem(login, i), split.chunks[i]));
  }
  ASSERT_FALSE(yav::credman::write(yav::credman::manifestItem(login), split.manifest));
}

// Whether a file under folder holds exactly bytes.
bool heldUnder(const std::string& folder, const std::string& bytes) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && yavtest::readFile(entry.path().string()) == bytes) {
      return true;
    }
  }
  return false;
}

class RealClaudeCredman : public yavtest::RealClaudeHome {
 protected:
  void SetUp() override {
    moreEnv["CLAUDE_CODE_FORCE_WINDOWS_CREDMAN"] = "1";
    clearItems(kLive);
    ASSERT_NO_FATAL_FAILURE(RealClaudeHome::SetUp());
  }
  void TearDown() override { clearItems(kLive); }

  // A refresh of l's tokens as Claude Code would write it, long enough for
  // chunks when long is set.
  static std::string refreshed(const RealLogin& l, bool long_) {
    std::string c = l.credentials;
    c.replace(c.find("-1\""), 3, "-2\"");
    if (!long_) return c;
    c.pop_back();
    return c + ",\"mcpOAuth\":{\"srv|1\":{\"serverName\":\"srv\",\"accessToken\":\"" +
           std::string(3000, 'm') + "\",\"expiresAt\":0}}}";
  }
};

TEST_F(RealClaudeCredman, ASwitchMovesTheLoginIntoTheItemAndSavesWhatClaudeCodeWroteThere) {
  // Both saved from the plaintext file, which Claude Code reads while no
  // item holds a login.
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  ASSERT_TRUE(authStatus().loggedIn);
  ASSERT_FALSE(item(kLive.target));

  RunResult r = yav({bob.who});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(item(kLive.target), bob.credentials);
  // The file's login is alice's profile now, and Claude Code would not read
  // it again: it goes, as Claude Code's own first write of the item does.
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  yavtest::AuthStatus st = authStatus();
  EXPECT_TRUE(st.loggedIn) << "Claude Code found no login in the item";
  EXPECT_EQ(st.email, bob.email());

  // Claude Code refreshes bob's tokens, once in one item and once in chunks;
  // each time the switch away files them under bob, and the item then holds
  // the other login alone.
  for (bool long_ : {false, true}) {
    SCOPED_TRACE(long_ ? "chunks" : "one item");
    const std::string now = refreshed(bob, long_);
    ASSERT_NO_FATAL_FAILURE(putLogin(kLive, now));
    ASSERT_TRUE(authStatus().loggedIn) << "Claude Code does not read these items";
    r = yav({alice.who});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), now);
    EXPECT_EQ(item(kLive.target), alice.credentials);
    EXPECT_FALSE(item(yav::credman::manifestItem(kLive).target));
    EXPECT_FALSE(item(yav::credman::chunkItem(kLive, 0).target));
    EXPECT_EQ(authStatus().email, alice.email());
    r = yav({bob.who});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(item(long_ ? yav::credman::manifestItem(kLive).target : kLive.target).has_value(),
              true);
    st = authStatus();
    EXPECT_TRUE(st.loggedIn);
    EXPECT_EQ(st.email, bob.email());
  }
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
}

// A plaintext file left behind the item is a login Claude Code no longer
// reads; its bytes are nowhere else, so no switch deletes them.
TEST_F(RealClaudeCredman, APlaintextFileBehindTheItemIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  ASSERT_NO_FATAL_FAILURE(putLogin(kLive, refreshed(alice, false)));
  const RealLogin carol = yavtest::makeRealLogin("carol", "Carol", '3');
  yavtest::writeFile(credentialsPath(), carol.credentials);
  RunResult r = yav({bob.who});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), refreshed(alice, false));
  EXPECT_EQ(item(kLive.target), bob.credentials);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), carol.credentials);
  EXPECT_EQ(authStatus().email, bob.email());
}

TEST_F(RealClaudeCredman, LogoutDeletesTheItemThroughClaudeCodesOwnLogout) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  ASSERT_NO_FATAL_FAILURE(putLogin(kLive, refreshed(alice, true)));
  // Claude Code's logout deletes a plaintext file behind the items too,
  // whose bytes are nowhere else: yav keeps them first.
  const RealLogin carol = yavtest::makeRealLogin("carol", "Carol", '3');
  yavtest::writeFile(credentialsPath(), carol.credentials);
  const std::string bobCredentials = yavtest::readFile(profileFile(bob, "credentials.json"));
  RunResult r = yav({"logout"}, "y\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Logged out alice@example.com."), std::string::npos) << r.out;
  const std::string told = "Claude Code's plaintext file " + credentialsPath() +
                           " was older than its login in the Credential Manager, so it was kept "
                           "in ";
  const std::size_t at = r.out.find(told);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string kept = r.out.substr(at + told.size(), r.out.find('\n', at) - at - told.size());
  EXPECT_EQ(yavtest::readFile(kept), carol.credentials);
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  EXPECT_FALSE(item(kLive.target));
  EXPECT_FALSE(item(yav::credman::manifestItem(kLive).target));
  EXPECT_FALSE(item(yav::credman::chunkItem(kLive, 0).target));
  EXPECT_FALSE(authStatus().loggedIn);
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bobCredentials);
}

// A session's folder names an item of its own, which Claude Code there
// reads and which is gone once the session is over.
TEST_F(RealClaudeCredman, ASessionHasAnItemOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  const std::string folder = inHome(".yavhome/sessions/" + bob.email() + "/claude");
  const yav::credman::Item own =
      yav::claude::credmanItem(yav::claude::keychainService(folder), "claude-code-user");
  // A login found in the session's item beforehand is kept, and not what
  // Claude Code reads there: its plan tells it from bob's.
  std::string dave = yavtest::makeRealLogin("dave", "Dave", '4').credentials;
  dave.replace(dave.find("\"pro\""), 5, "\"max\"");
  ASSERT_NO_FATAL_FAILURE(putLogin(own, dave));
  RunResult r = yav({"run", "bob", "auth", "status", "--json"});
  EXPECT_FALSE(item(own.target)) << "the session's item outlived it";
  clearItems(own);
  ASSERT_EQ(r.status, 0) << r.err;
  // After yav's word of the login it kept.
  auto [s, err] = yav::json::decodeObject(r.out.substr(std::min(r.out.find('{'), r.out.size())));
  ASSERT_FALSE(err) << "auth status in the session: " << r.out << r.err;
  EXPECT_EQ(s["loggedIn"], "true");
  EXPECT_EQ(yav::json::decodeString(s["email"]).value_or(""), bob.email());
  EXPECT_EQ(yav::json::decodeString(s["subscriptionType"]).value_or(""), "pro");
  EXPECT_TRUE(heldUnder(inHome(".yavhome"), dave)) << "the session's old item was lost";
  // The live login stays where it was: the plaintext file, no item yet.
  EXPECT_FALSE(item(kLive.target));
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);
  EXPECT_EQ(authStatus().email, alice.email());
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bob.credentials);
}

}  // namespace
