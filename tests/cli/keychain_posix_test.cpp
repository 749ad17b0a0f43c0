// yav where Claude Code keeps its tokens in the macOS Keychain, driven
// through the binary against a stand-in `security` program and a fake
// `claude` that also keeps them there. The test build alone lets
// YAV_TEST_KEYCHAIN=1 select that backend on Linux.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/sha256.hpp"
#include "base/text.hpp"
#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/keychain_standin.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;

// A login name with a blank, which the commands must quote.
const std::string kUser = "ann lee";
const std::string kService = "Claude Code-credentials";

class InKeychain : public yavtest::ClaudeHome {
 protected:
  yavtest::StandinKeychain keychain{home, claude.binDir()};

  void setLiveItem(const Login& l) {
    keychain.set(kService, kUser, l.credentials);
    yavtest::writeFile(configPath(), configOf(l));
  }
  std::optional<std::string> liveItem() const { return keychain.get(kService, kUser); }

  RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args, input);
    for (const auto& [k, v] : keychain.env()) opts.env[k] = v;
    opts.env["USER"] = kUser;
    return yavtest::runYav(opts);
  }

  // The line yav hands `security -i` to store credentials in service.
  static std::string addLine(const std::string& service, const std::string& credentials) {
    return "add-generic-password -U -a \"" + kUser + "\" -s \"" + service + "\" -X \"" +
           yav::text::hexEncode(credentials) + "\"\n";
  }

  // No token, and no hex form of one, on any command line.
  void expectNoSecretOnCommandLines() {
    std::string calls = keychain.calls();
    EXPECT_EQ(calls.find("test-"), std::string::npos) << calls;
    EXPECT_EQ(calls.find(yav::text::hexEncode("test-")), std::string::npos) << calls;
  }
};

TEST_F(InKeychain, SwitchSavesTheRefreshedItemAndWritesTheTargetsOnStandardInput) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  Login refreshed = makeLogin("home", 2);
  setLiveItem(refreshed);

  RunResult r = run({"work"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Switched to \"work\" (work@example.com)\n");
  EXPECT_EQ(r.status, 0);
  expectProfile("home", refreshed);
  EXPECT_EQ(liveItem(), work.credentials);
  EXPECT_EQ(yavtest::readFile(configPath()), rewrittenConfigOf(work));
  // The Keychain is the only place of the live tokens: no file beside it.
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  EXPECT_EQ(yavtest::readFile(home.at(".yavhome/backup/.credentials.json")), refreshed.credentials);

  // The write went in as Claude Code's own does; the secret travelled on
  // standard input alone.
  EXPECT_EQ(keychain.input(), addLine(kService, work.credentials));
  std::string calls = keychain.calls();
  EXPECT_NE(calls.find("find-generic-password -a ann lee -w -s Claude Code-credentials\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("\n-i\n"), std::string::npos) << calls;
  expectNoSecretOnCommandLines();

  // And back: home's refreshed tokens return byte for byte.
  r = run({"home"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(liveItem(), refreshed.credentials);
  expectProfile("work", work);
}

TEST_F(InKeychain, AddLoginAndLogoutGoThroughTheItem) {
  Login stranger = makeLogin("stranger"), work = makeLogin("work");
  setLiveItem(stranger);

  RunResult r = run({"add", "mine"});
  EXPECT_EQ(r.status, 0) << r.err;
  expectProfile("mine", stranger);

  // claude's login puts the new account into the item; the outgoing one is
  // in its profile already.
  claude.loginGives(work.credentials, configOf(work));
  r = run({"login", "work@example.com"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Logged in and saved profile \"work@example.com\"\n");
  expectProfile("work@example.com", work);
  expectProfile("mine", stranger);
  EXPECT_EQ(liveItem(), work.credentials);

  r = run({"current"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("work@example.com"), std::string::npos) << r.out;

  r = run({"logout"}, "y\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(liveItem(), std::nullopt);
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/profiles/work@example.com")));
  expectProfile("mine", stranger);
  expectNoSecretOnCommandLines();
}

TEST_F(InKeychain, AMissingItemIsNotLoggedIn) {
  saveProfile(makeLogin("work"));
  yavtest::writeFile(configPath(), configOf(makeLogin("work")));
  // A credentials file is not where this system's Claude Code looks.
  yavtest::writeFile(credentialsPath(), makeLogin("work", 9).credentials);
  const std::string notLoggedIn =
      "yav: Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"current"}, {"add"}, {"logout"}}) {
    RunResult r = run(args, "y\n");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, notLoggedIn) << args[0];
  }
  // Switching from no login needs no save-back.
  RunResult r = run({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(liveItem(), makeLogin("work").credentials);
}

TEST_F(InKeychain, KeychainFailuresStopWithOneLineAndChangeNothing) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::vector<std::string> args;
    std::string err;
  };
  Login home1 = makeLogin("home"), work = makeLogin("work");
  Login huge = makeLogin("huge");
  huge.credentials.insert(1, "\"padding\": \"" + std::string(2100, 'p') + "\",");
  const std::vector<Case> cases = {
      {"a locked Keychain",
       [&] { keychain.failWith(36, "security: User interaction is not allowed."); },
       {"work"},
       "yav: Cannot read Claude Code's login from the Keychain item \"Claude Code-credentials\": "
       "security exit status 36: security: User interaction is not allowed.\n"},
      {"a write that does not land",
       [&] { keychain.dropAdds(); },
       {"work"},
       "yav: The Keychain item \"Claude Code-credentials\" does not hold what yav wrote into it, "
       "though security reported no error\n"},
      {"credentials too long for standard input",
       [] {},
       {"huge"},
       "yav: Claude Code's login (" + std::to_string(huge.credentials.size()) +
           " bytes) is too long to hand to the Keychain on standard input; yav never puts it on "
           "a command line, so nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keychain.clearRecord();
    yavtest::removeAll(home.at("keychain/fail"));
    yavtest::removeAll(home.at("keychain/drop-adds"));
    saveProfile(home1);
    saveProfile(work);
    saveProfile(huge);
    setLiveItem(home1);
    std::string config = yavtest::readFile(configPath());
    c.arrange();

    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(liveItem(), home1.credentials);
    EXPECT_EQ(yavtest::readFile(configPath()), config);
    expectProfile("home", home1);
    expectProfile("work", work);
    expectNoSecretOnCommandLines();
  }
}

TEST_F(InKeychain, ASessionUsesTheItemOfItsFolderAndSavesItsRefreshOnTheWayOut) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  setLiveItem(home1);
  Login refreshed = makeLogin("work", 3);
  claude.refreshGives("w", refreshed.credentials);

  RunResult r = run({"run", "work", "refresh", "w"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string folder = home.at(".yavhome/sessions/work/claude");
  ASSERT_EQ(claude.configDirs(), std::vector<std::string>{folder});
  // The fake claude named the folder's item with sha256sum; yav found the
  // refreshed tokens there, saved them, and took the item away.
  const std::string sessionService = kService + "-" + yav::sha256::hex(folder).substr(0, 8);
  EXPECT_NE(keychain.input().find(addLine(sessionService, work.credentials)), std::string::npos);
  EXPECT_EQ(yavtest::readFile(profileFile("work", "credentials.json")), refreshed.credentials);
  EXPECT_EQ(keychain.get(sessionService, kUser), std::nullopt);
  EXPECT_FALSE(yavtest::fileExists(folder + "/.credentials.json"));
  EXPECT_EQ(liveItem(), home1.credentials);
  EXPECT_EQ(keychain.items().size(), 1u);
  expectNoSecretOnCommandLines();
}

}  // namespace
