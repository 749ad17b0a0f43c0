// yav where Claude Code keeps its tokens in the macOS Keychain, driven
// through the binary against a stand-in `security` program and a fake
// `claude` that also keeps them there. The test build alone lets
// YAV_TEST_KEYCHAIN=1 select that backend on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/fs.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "claude/credentials.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"
#include "support/files.hpp"
#include "support/keychain_standin.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;

// A login name with a blank, which Claude Code does not take for an
// account: it files the item under its stand-in name instead.
const std::string kUser = "ann lee";
const std::string kAccount = "claude-code-user";
const std::string kService = "Claude Code-credentials";

class InKeychain : public yavtest::ClaudeHome {
 protected:
  yavtest::StandinKeychain keychain{home, claude.binDir()};

  void setLiveItem(const Login& l) {
    keychain.set(kService, kAccount, l.credentials);
    yavtest::writeFile(configPath(), configOf(l));
  }
  std::optional<std::string> liveItem() const { return keychain.get(kService, kAccount); }

  yavtest::RunOptions options(const std::vector<std::string>& args, const std::string& input = "") {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args, input);
    for (const auto& [k, v] : keychain.env()) opts.env[k] = v;
    opts.env["USER"] = kUser;
    return opts;
  }
  RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    return yavtest::runYav(options(args, input));
  }
  // The lock folders of Claude Code's that are there now.
  std::vector<std::string> lockFolders() const {
    std::vector<std::string> there;
    for (const char* lock : {".claude/.oauth_refresh.lock", ".claude.lock",
                             ".claude/.storage-write.lock", ".claude.json.lock"}) {
      if (yavtest::fileExists(home.at(lock))) there.push_back(lock);
    }
    return there;
  }

  // The line yav hands `security -i` to store credentials in service.
  static std::string addLine(const std::string& service, const std::string& credentials) {
    return "add-generic-password -U -a \"" + kAccount + "\" -s \"" + service + "\" -X \"" +
           yav::text::hexEncode(credentials) + "\"\n";
  }

  // What a Claude Code run has in its environment; folder is its
  // CLAUDE_CONFIG_DIR, "" for none.
  yavtest::Environment claudeEnv(const std::string& folder = "") const {
    yavtest::Environment env = {{"HOME", home.path()}, {"USER", kUser}};
    if (!folder.empty()) env["CLAUDE_CONFIG_DIR"] = folder;
    return env;
  }
  // The login Claude Code reads, which must never be partial.
  std::optional<std::string> claudeReads(const std::string& folder = "") const {
    yavtest::ClaudeLogin seen = keychain.readAsClaude(claudeEnv(folder));
    EXPECT_FALSE(seen.partial) << "Claude Code finds its overflow item missing or another's";
    return seen.text;
  }
  // Claude Code's file backups of its overflow item in folder ("" for the
  // usual claude folder), by what follows the prefix in their names.
  std::map<std::string, std::string> backups(const std::string& folder = "") const {
    const std::string in = folder.empty() ? home.at(".claude") : folder;
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(in, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(yav::claude::kBackupPrefix)) {
        found[name.substr(yav::claude::kBackupPrefix.size())] =
            yavtest::readFile(entry.path().string());
      }
    }
    return found;
  }
  // The live login as yav carries it: the main item, the overflow item it
  // names, and the backups.
  std::string liveLogin() const {
    const std::string item = liveItem().value_or("");
    const std::string slot = yav::claude::overflowSlot(item);
    std::optional<std::string> sealed;
    if (!slot.empty()) sealed = keychain.get(kService + "-overflow-" + slot, kAccount);
    return yav::claude::joinKeychainLogin({item, sealed, backups()});
  }
  // A login with the tokens of MCP servers besides, too long for one item.
  static Login longLogin(const std::string& name, int generation = 1) {
    Login l = makeLogin(name, generation);
    l.credentials.insert(1, "\"mcpOAuth\": {\"srv\": {\"accessToken\": \"test-mcp-" + name + "-" +
                                std::to_string(generation) + "-" + std::string(2500, 'm') +
                                "\"}},");
    return l;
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
  EXPECT_NE(calls.find("find-generic-password -a claude-code-user -w -s Claude Code-credentials\n"),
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

TEST_F(InKeychain, WithoutALoginInTheKeychainClaudeCodesPlaintextFileIsLive) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  const Login refreshed = makeLogin("home", 2);
  for (bool emptyItem : {false, true}) {
    SCOPED_TRACE(emptyItem ? "an empty item" : "no item");
    saveProfile(home1);
    saveProfile(work);
    yavtest::removeAll(home.at("keychain/items"));
    yavtest::makeDirs(home.at("keychain/items"));
    if (emptyItem) keychain.set(kService, kAccount, "");
    yavtest::writeFile(credentialsPath(), refreshed.credentials);
    yavtest::writeFile(configPath(), configOf(home1));

    RunResult r = run({"current"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("home@example.com"), std::string::npos) << r.out;
    // The file's tokens are the live ones, saved before the switch; in the
    // Keychain again, Claude Code would never read the file, and deletes it.
    r = run({"work"});
    EXPECT_EQ(r.status, 0) << r.err;
    expectProfile("home", refreshed);
    EXPECT_EQ(liveItem(), work.credentials);
    EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  }

  // Neither: not logged in.
  yavtest::removeAll(home.at("keychain/items"));
  yavtest::makeDirs(home.at("keychain/items"));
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
  EXPECT_EQ(liveItem(), work.credentials);
}

// The item, its account and the plaintext file's folder are named as
// Claude Code names them, from the environment alone.
TEST_F(InKeychain, TheItemIsTheOneClaudeCodeNames) {
  auto suffix = [](const std::string& text) { return "-" + yav::sha256::hex(text).substr(0, 8); };
  const std::string dir = home.at("cfg");
  // Folder names come in NFD from some Mac programs; Claude Code hashes
  // the NFC form: "Nguyễn" with its two marks composed into one letter.
  const std::string nfd = home.at("Nguye\xCC\x82\xCC\x83n");
  const std::string nfc = home.at("Nguy\xE1\xBB\x85n");
  const std::string store = home.at("store");
  struct Case {
    std::string what;
    std::map<std::string, std::string> env;
    std::string service, account;
    std::string configDir;  // "" for the home's own config
    bool inFile;            // the login is in the plaintext file, in storeDir
    std::string storeDir;
  };
  const std::vector<Case> cases = {
      {"a plain login name", {{"USER", "ann.lee_2-b"}}, kService, "ann.lee_2-b", "", false, ""},
      {"a name with a blank", {}, kService, kAccount, "", false, ""},
      {"a name with an @", {{"USER", "ann@corp.example"}}, kService, kAccount, "", false, ""},
      {"no name", {{"USER", ""}}, kService, kAccount, "", false, ""},
      {"a config folder with a trailing slash",
       {{"CLAUDE_CONFIG_DIR", dir + "/"}},
       kService + suffix(dir + "/"),
       kAccount,
       dir,
       false,
       ""},
      {"a config folder named in NFD",
       {{"CLAUDE_CONFIG_DIR", nfd}},
       kService + suffix(nfc),
       kAccount,
       nfd,
       false,
       ""},
      {"a storage folder of its own",
       {{"CLAUDE_CONFIG_DIR", dir}, {"CLAUDE_SECURESTORAGE_CONFIG_DIR", store}},
       kService + suffix(store),
       kAccount,
       dir,
       true,
       store},
      {"a storage folder defined empty",
       {{"CLAUDE_CONFIG_DIR", dir}, {"CLAUDE_SECURESTORAGE_CONFIG_DIR", ""}},
       kService,
       kAccount,
       dir,
       true,
       home.at(".claude")},
      {"a custom OAuth server",
       {{"CLAUDE_CODE_CUSTOM_OAUTH_URL", "https://claude.example/"}},
       "Claude Code-custom-oauth-credentials",
       kAccount,
       "",
       false,
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Login l = makeLogin("acct" + std::to_string(++n));
    yavtest::removeAll(home.at("keychain/items"));
    yavtest::makeDirs(home.at("keychain/items"));
    // An earlier case's config would be a second one beside the same item.
    yavtest::removeAll(configPath());
    const std::string config =
        c.configDir.empty() ? configPath() : yav::fs::join({c.configDir, ".claude.json"});
    yavtest::makeDirs(yav::fs::dir(config));
    yavtest::writeFile(config, configOf(l));
    if (c.inFile) {
      yavtest::makeDirs(c.storeDir);
      yavtest::writeFile(yav::fs::join({c.storeDir, ".credentials.json"}), l.credentials);
    } else {
      keychain.set(c.service, c.account, l.credentials);
    }
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"add"});
    for (const auto& [k, v] : keychain.env()) opts.env[k] = v;
    opts.env["USER"] = kUser;
    for (const auto& [k, v] : c.env) opts.env[k] = v;
    RunResult r = yavtest::runYav(opts);
    EXPECT_EQ(r.status, 0) << r.err;
    expectProfile(l.name + "@example.com", l);
    // Both ways: the switch back puts the login into the same item.
    yavtest::removeAll(home.at("keychain/items"));
    yavtest::makeDirs(home.at("keychain/items"));
    if (c.inFile) yavtest::removeAll(yav::fs::join({c.storeDir, ".credentials.json"}));
    opts.args = {l.name + "@example.com"};
    yavtest::writeFile(config, "{}");
    r = yavtest::runYav(opts);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(keychain.get(c.service, c.account), l.credentials);
    EXPECT_EQ(keychain.items().size(), 1u);
  }
}

TEST_F(InKeychain, KeychainFailuresStopWithOneLineAndChangeNothing) {
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::vector<std::string> args;
    std::string err;
  };
  Login home1 = makeLogin("home"), work = makeLogin("work");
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keychain.clearRecord();
    yavtest::removeAll(home.at("keychain/fail"));
    yavtest::removeAll(home.at("keychain/drop-adds"));
    saveProfile(home1);
    saveProfile(work);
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
  EXPECT_EQ(keychain.get(sessionService, kAccount), std::nullopt);
  EXPECT_FALSE(yavtest::fileExists(folder + "/.credentials.json"));
  EXPECT_EQ(liveItem(), home1.credentials);
  EXPECT_EQ(keychain.items().size(), 1u);
  expectNoSecretOnCommandLines();
}

// A login Claude Code split over two items goes into the profile whole and
// comes back as Claude Code wrote it, the overflow item first, into the
// slot its main item names; the slot not in use goes.
TEST_F(InKeychain, ASplitLoginTravelsWholeAndComesBackWhereClaudeCodeReadsIt) {
  Login home1 = longLogin("home"), work = makeLogin("work");
  saveProfile(makeLogin("home"));
  saveProfile(work);
  yavtest::writeFile(configPath(), configOf(home1));
  ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), home1.credentials).slot, 'a');
  const std::string item = *liveItem();
  const std::string sealed = *keychain.get(kService + "-overflow-a", kAccount);
  const std::optional<std::string> asClaudeReadsIt = claudeReads();
  ASSERT_NE(item, home1.credentials) << "the stand-in did not split the login";

  keychain.clearRecord();
  RunResult r = run({"work"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(claudeReads(), work.credentials);
  EXPECT_EQ(keychain.items().size(), 1u) << "an overflow item of home's was left";
  const std::string saved = yavtest::readFile(profileFile("home", "credentials.json"));
  EXPECT_EQ(yav::claude::splitKeychainLogin(saved).item, item);
  EXPECT_EQ(yav::claude::splitKeychainLogin(saved).overflow, sealed);
  expectNoSecretOnCommandLines();

  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(liveItem(), item);
  EXPECT_EQ(keychain.get(kService + "-overflow-a", kAccount), sealed);
  EXPECT_EQ(claudeReads(), asClaudeReadsIt);
  // Written in Claude Code's order: the sealed part, too long for a line of
  // standard input, on the command line as Claude Code writes it, then the
  // main item on standard input.
  const std::string calls = keychain.calls();
  std::size_t overflowAt = calls.rfind("add-generic-password -U -a " + kAccount + " -s " +
                                       kService + "-overflow-a -w " + sealed + "\n");
  std::size_t mainAt = calls.rfind("\n-i\n");
  ASSERT_NE(overflowAt, std::string::npos) << calls;
  EXPECT_LT(overflowAt, mainAt);
  EXPECT_NE(keychain.input().find(addLine(kService, item)), std::string::npos);

  // Claude Code refreshes into the other slot; that is what goes home, and
  // then neither slot stays.
  Login refreshed = longLogin("home", 2);
  ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), refreshed.credentials).slot, 'b');
  const std::string newLogin = liveLogin();
  ASSERT_EQ(backups().size(), 1u) << "Claude Code backs up only the overflow item in use";
  r = run({"work"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), newLogin);
  EXPECT_EQ(keychain.items().size(), 1u);
  EXPECT_TRUE(backups().empty()) << "home's backup was left for Claude Code to put back";

  // A session's folder has an item, and a slot, of its own.
  const std::string folder = home.at(".yavhome/sessions/home/claude");
  const std::string sessionService = kService + "-" + yav::sha256::hex(folder).substr(0, 8);
  claude.refreshGives("h", longLogin("home", 3).credentials);
  r = run({"run", "home", "refresh", "h"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(keychain.calls().find("-s " + sessionService + "-overflow-b -w "), std::string::npos);
  const std::string last = yavtest::readFile(profileFile("home", "credentials.json"));
  EXPECT_NE(yav::claude::splitKeychainLogin(last).item.find("keychainOverflow"), std::string::npos);
  EXPECT_FALSE(yav::claude::splitKeychainLogin(last).backups.empty());
  EXPECT_NE(last, newLogin) << "the refresh was lost";
  EXPECT_EQ(keychain.items().size(), 1u) << "the session left an item";
  EXPECT_TRUE(backups(folder).empty()) << "the session left a backup";
  EXPECT_EQ(claudeReads(), work.credentials);

  // And that login comes back whole from the profile.
  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(yav::claude::overflowSlot(liveItem().value_or("")), "");
  EXPECT_EQ(liveLogin(), last);
  EXPECT_TRUE(claudeReads().has_value());
  expectNoSecretOnCommandLines();
}

// With Claude Code on its plaintext fallback the file is the login: saved
// before a switch, and the switch lands where Claude Code reads next. Where
// the Keychain still refuses, the target goes into the file as Claude Code
// would put it; where it takes it again, the file goes.
TEST_F(InKeychain, ALoginOnClaudeCodesPlaintextFallbackIsNeverStranded) {
  Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  yavtest::writeFile(configPath(), configOf(home1));
  keychain.writeAsClaude(claudeEnv(), home1.credentials);
  keychain.refuseWrites();
  Login refreshed = makeLogin("home", 2);
  ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), refreshed.credentials).saved,
            yavtest::ClaudeSaved::PlaintextFile);
  ASSERT_EQ(liveItem(), std::nullopt) << "Claude Code deletes the item it could not replace";

  RunResult r = run({"work"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectProfile("home", refreshed);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), work.credentials);
  EXPECT_EQ(yavtest::fileMode(credentialsPath()), 0600u);
  EXPECT_EQ(claudeReads(), work.credentials);

  // Claude Code refreshes work there, and the Keychain takes items again.
  Login workRefreshed = makeLogin("work", 2);
  keychain.writeAsClaude(claudeEnv(), workRefreshed.credentials);
  keychain.acceptWrites();
  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("work", "credentials.json")), workRefreshed.credentials);
  EXPECT_EQ(liveItem(), refreshed.credentials);
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  EXPECT_EQ(claudeReads(), refreshed.credentials);

  // A split login cannot go into the file without its sealed part opened:
  // refused, and nothing changes.
  Login split = longLogin("split");
  saveProfile(split);
  yavtest::writeFile(
      profileFile("split", "credentials.json"),
      yav::claude::joinKeychainLogin(
          {"{\"claudeAiOauth\":{},\"keychainOverflow\":{\"slot\":\"a\",\"key\":\"k\"}}",
           "c2VhbGVk"}));
  keychain.writeAsClaude(claudeEnv(), refreshed.credentials);
  keychain.refuseWrites();
  r = run({"split"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("security exit status 25"), std::string::npos) << r.err;
  EXPECT_EQ(liveItem(), refreshed.credentials);
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));

  // A login too long to hand to security on its input (only Claude Code's
  // plaintext file holds one: Claude Code could not put it in the Keychain
  // either) goes back to that file, where Claude Code reads it while no item
  // answers; yav puts no login on a command line.
  Login huge = makeLogin("huge");
  huge.credentials.insert(1, "\"padding\": \"" + std::string(2100, 'p') + "\",");
  saveProfile(huge);
  keychain.acceptWrites();
  keychain.clearRecord();
  r = run({"huge"});
  ASSERT_EQ(r.status, 0) << r.err;
  expectProfile("home", refreshed);
  EXPECT_EQ(liveItem(), std::nullopt);
  EXPECT_EQ(yavtest::readFile(credentialsPath()), huge.credentials);
  EXPECT_EQ(yavtest::fileMode(credentialsPath()), 0600u);
  EXPECT_EQ(claudeReads(), huge.credentials);
  expectNoSecretOnCommandLines();
}

// A main item whose overflow item is gone is what Claude Code reads as its
// login, its sealed sections missing: saved and put back just so, never
// filled from another login's slot.
TEST_F(InKeychain, AMainItemWithoutItsOverflowItemIsTheLoginAsItStands) {
  Login home1 = longLogin("home"), work = longLogin("work");
  saveProfile(makeLogin("home"));
  yavtest::writeFile(configPath(), configOf(work));
  keychain.writeAsClaude(claudeEnv(), work.credentials);
  RunResult r = run({"add"});
  ASSERT_EQ(r.status, 0) << r.err;
  yavtest::writeFile(configPath(), configOf(home1));
  ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), home1.credentials).slot, 'b');
  const std::string item = *liveItem();
  // Gone with its backup, as a Claude Code before backups leaves it.
  yavtest::removeAll(
      yavtest::StandinKeychain::itemPath(home.at("keychain"), kService + "-overflow-b", kAccount));
  for (const auto& [name, bytes] : backups()) {
    yavtest::removeAll(home.at(".claude/" + std::string(yav::claude::kBackupPrefix) + name));
  }
  ASSERT_TRUE(keychain.readAsClaude(claudeEnv()).partial);

  r = run({"work"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), item);
  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(liveItem(), item);
  // work's sealed sections, in slot a, are not taken for home's.
  EXPECT_EQ(keychain.items().size(), 1u);
  EXPECT_TRUE(keychain.readAsClaude(claudeEnv()).partial);
}

// Claude Code keeps a file backup of the overflow item beside its plaintext
// file and puts it back into the Keychain when the item is missing. The
// backup belongs to its login as the overflow item does: it goes into the
// profile and comes back with it, and goes when the target has none, so
// that Claude Code never puts back another account's sections. One whose
// main item is gone is still kept before anything replaces it.
TEST_F(InKeychain, TheOverflowBackupTravelsWithItsLoginAndNoOtherFindsIt) {
  const Login home1 = longLogin("home"), work = longLogin("work"), plain = makeLogin("plain");
  saveProfile(makeLogin("home"));
  saveProfile(plain);
  // work's profile is from before the backups: its overflow item alone.
  yavtest::writeFile(configPath(), configOf(work));
  keychain.writeAsClaude(claudeEnv(), work.credentials);
  ASSERT_EQ(run({"add"}).status, 0);
  std::string workOld = liveLogin();
  yavtest::writeFile(profileFile("work@example.com", "credentials.json"),
                     yav::claude::joinKeychainLogin(
                         {*liveItem(), yav::claude::splitKeychainLogin(workOld).overflow}));
  ASSERT_EQ(keychain.deleteAsClaude(claudeEnv()), "");

  yavtest::writeFile(configPath(), configOf(home1));
  const yavtest::ClaudeWriteResult w = keychain.writeAsClaude(claudeEnv(), home1.credentials);
  ASSERT_TRUE(w.slot.has_value());
  const std::map<std::string, std::string> homeBackups = backups();
  ASSERT_EQ(homeBackups.size(), 1u) << "the stand-in backed up no overflow item";
  const std::string homeWhole = liveLogin();
  const std::optional<std::string> homeAsClaudeReadsIt = claudeReads();
  const std::string homeSlotItem = yavtest::StandinKeychain::itemPath(
      home.at("keychain"), kService + "-overflow-" + *w.slot, kAccount);

  // To a login without an overflow item: home's backup is in its profile,
  // and gone from the claude folder.
  RunResult r = run({"plain"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), homeWhole);
  EXPECT_EQ(yav::claude::splitKeychainLogin(homeWhole).backups, homeBackups);
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(claudeReads(), plain.credentials);

  // And back: the backup returns byte for byte, 0600, and is what Claude
  // Code puts back once the overflow item is missing.
  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(backups(), homeBackups);
  for (const auto& [name, bytes] : homeBackups) {
    EXPECT_EQ(
        yavtest::fileMode(home.at(".claude/" + std::string(yav::claude::kBackupPrefix) + name)),
        0600u);
  }
  yavtest::removeAll(homeSlotItem);
  yavtest::ClaudeLogin seen = keychain.readAsClaude(claudeEnv());
  EXPECT_TRUE(seen.restored);
  EXPECT_FALSE(seen.partial);
  EXPECT_EQ(seen.text, homeAsClaudeReadsIt);

  // To a split login saved without a backup: home's goes all the same.
  r = run({"work"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), homeWhole);
  EXPECT_TRUE(backups().empty()) << "home's backup stands beside work's login";
  EXPECT_TRUE(claudeReads().has_value());

  // A backup whose main item the person emptied, and one that no login of
  // yav's ever held, are kept before the switch replaces them.
  r = run({"home"});
  ASSERT_EQ(r.status, 0) << r.err;
  keychain.set(kService, kAccount, "");
  const std::string stray = home.at(".claude/" + std::string(yav::claude::kBackupPrefix) + "stray");
  yavtest::writeFile(stray, "c3RyYXktc2VhbGVk");
  r = run({"plain"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(backups().empty());
  bool found = false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.at(".yavhome"))) {
    if (!e.is_regular_file()) continue;
    const yav::claude::KeychainLogin k =
        yav::claude::splitKeychainLogin(yavtest::readFile(e.path().string()));
    found = found || (k.backups.count("stray") && k.backups.at("stray") == "c3RyYXktc2VhbGVk");
  }
  EXPECT_TRUE(found) << "a backup held nowhere else was deleted";
  expectNoSecretOnCommandLines();
}

// Claude Code takes `security` from PATH; yav runs the system's own. Where
// PATH finds another first, a switch says so, and still goes through the
// system's program.
TEST_F(InKeychain, ASwitchTellsOfAnotherSecurityFirstOnPath) {
  const Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  setLiveItem(home1);
  const std::string early = home.at("early");
  yavtest::makeDirs(early);
  yavtest::writeFile(early + "/security", "#!/bin/sh\necho other >> \"$0.ran\"\nexit 1\n");
  std::filesystem::permissions(early + "/security", std::filesystem::perms::owner_all);
  struct Case {
    std::string what;
    std::string pathFirst;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"another first", early + ":",
       "Claude Code runs the security program that PATH finds first, which here is " + early +
           "/security, not /usr/bin/security: Claude Code may not find its login in the Keychain "
           "or keep it there (yav itself uses /usr/bin/security). Put /usr/bin ahead of that "
           "folder on PATH\n"},
      {"the system's first", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string to : {"work", "home"}) {
      yavtest::RunOptions opts = options({to});
      opts.env["PATH"] = c.pathFirst + opts.env["PATH"];
      opts.env["YAV_TEST_SECURITY"] = claude.binDir() + "/security";
      RunResult r = yavtest::runYav(opts);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.out + "Switched to \"" + to + "\" (" + to + "@example.com)\n");
    }
    EXPECT_EQ(liveItem(), home1.credentials);
    EXPECT_FALSE(yavtest::fileExists(early + "/security.ran")) << "yav ran PATH's security";
  }
}

// A login from a profile names the slot it was written to, which can be
// the slot the live login's sections are in. A main item that does not land
// leaves the live login whole; one that leaves the Keychain unsure is
// finished by the next run, and the mixture is never filed under either
// account.
TEST_F(InKeychain, ALoginForTheSlotInUseNeverLeavesTheLiveLoginMixed) {
  const Login home1 = longLogin("home"), work = longLogin("work");
  const std::string refused =
      "Cannot write Claude Code's login into the Keychain item \"Claude Code-credentials\": "
      "security exit status 25: security: SecKeychainItemCreateFromContent: The operation "
      "couldn't be completed.";
  struct Case {
    std::string what;
    std::function<void()> refuse;
    std::string err;
    std::string next;  // what the next switch begins with
  };
  const std::vector<Case> cases = {
      {"the main item refused", [&] { keychain.refuseWrites({kService}); },
       "yav: " + refused + "\n", "Switched to \"work@example.com\""},
      // Only the overflow item goes in: the Keychain holds home's main item
      // beside work's sections, which the next run keeps aside.
      {"the slot not put back either", [&] { keychain.refuseWritesAfter(1); },
       "yav: The switch stopped halfway (" + refused + "); the next yav command puts it right\n",
       "Finished a switch to work@example.com that was cut off; Claude Code had changed its login "
       "since, so that login was kept in " +
           home.at(".yavhome/kept/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keychain.acceptWrites();
    yavtest::removeAll(home.at(".yavhome"));
    yavtest::removeAll(home.at("keychain/items"));
    yavtest::makeDirs(home.at("keychain/items"));
    saveProfile(makeLogin("home"));
    // work's login, written into an empty Keychain, names slot a, and so
    // does home's after a logout.
    yavtest::writeFile(configPath(), configOf(work));
    ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), work.credentials).slot, 'a');
    ASSERT_EQ(run({"add"}).status, 0);
    const std::optional<std::string> workAsClaudeReadsIt = claudeReads();
    ASSERT_EQ(keychain.deleteAsClaude(claudeEnv()), "");
    yavtest::writeFile(configPath(), configOf(home1));
    ASSERT_EQ(keychain.writeAsClaude(claudeEnv(), home1.credentials).slot, 'a');
    const std::string homeWhole = liveLogin();
    const std::optional<std::string> homeAsClaudeReadsIt = claudeReads();

    c.refuse();
    RunResult r = run({"work"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), homeWhole);

    keychain.acceptWrites();
    r = run({"work"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, c.next.size()), c.next) << r.out;
    EXPECT_EQ(claudeReads(), workAsClaudeReadsIt);
    EXPECT_EQ(yavtest::readFile(profileFile("home", "credentials.json")), homeWhole)
        << "a login of two accounts' items was filed under home";
    r = run({"home"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(claudeReads(), homeAsClaudeReadsIt);
    expectNoSecretOnCommandLines();
  }
}

// security waiting on a Keychain prompt would hold Claude Code's lock
// folders until Claude Code took them for abandoned: each run of it is
// ended in time, and the command stops with one line and its locks gone.
TEST_F(InKeychain, ASecurityThatDoesNotAnswerStopsTheCommandInTime) {
  const Login home1 = makeLogin("home"), work = makeLogin("work");
  const std::string noAnswer =
      "The Keychain gave no answer about the item \"Claude Code-credentials\" within 5 seconds "
      "(is a Keychain dialog waiting?); yav stopped rather than keep Claude Code's files locked";
  struct Case {
    std::string what;
    std::string verb;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"reading the login", "", "yav: " + noAnswer + "\n"},
      // The write may still have gone in: the next run looks.
      {"writing the target", "add-generic-password",
       "yav: The switch stopped halfway (" + noAnswer + "); the next yav command puts it right\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveProfile(home1);
    saveProfile(work);
    setLiveItem(home1);
    const std::string config = yavtest::readFile(configPath());
    keychain.block(c.verb);
    const auto started = std::chrono::steady_clock::now();
    RunResult r = run({"work"});
    const auto took = std::chrono::steady_clock::now() - started;
    keychain.unblock();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // Claude Code takes its config lock for abandoned at ten seconds.
    EXPECT_LT(took, std::chrono::seconds(9));
    EXPECT_EQ(lockFolders(), std::vector<std::string>{});
    EXPECT_EQ(liveItem(), home1.credentials);
    EXPECT_EQ(yavtest::readFile(configPath()), config);

    r = run({"current"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "home\thome@example.com\tPro\n");
    expectProfile("home", home1);
    expectProfile("work", work);
  }
}

// A Keychain that cannot say whether it holds the live login stops a
// command that goes by the answer, rather than have it taken for none.
TEST_F(InKeychain, ALockedKeychainStopsASessionOfTheLiveAccount) {
  const Login home1 = makeLogin("home");
  saveProfile(home1);
  setLiveItem(home1);
  keychain.lock();
  RunResult r = run({"run", "home", "exit", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "yav: Cannot read Claude Code's login from the Keychain item \"Claude "
            "Code-credentials\": security exit status 36: security: SecKeychainItemCopyContent: "
            "User interaction is not allowed.\n");
  EXPECT_EQ(claude.calls(), "") << "claude ran in a folder of its own beside the live login";
  keychain.unlock();
  EXPECT_EQ(keychain.items().size(), 1u);
}

// Claude Code reads its plaintext file only while the Keychain holds no
// login, so a file behind the session's item is older than the item: at the
// session's end the item goes home, and the file is kept, never filed over it.
TEST_F(InKeychain, ASessionsEndKeepsAPlaintextFileLeftBehindItsItem) {
  const Login home1 = makeLogin("home"), work = makeLogin("work");
  saveProfile(home1);
  saveProfile(work);
  setLiveItem(home1);
  const Login older = makeLogin("work", 2), newer = makeLogin("work", 3);
  claude.refreshGives("w", newer.credentials);
  yavtest::Background session(yavtest::yavPath(),
                              options({"run", "work", "refresh", "w", "wait", "held"}));
  ASSERT_TRUE(claude.started("held"));
  const std::string folder = home.at(".yavhome/sessions/work/claude");
  yavtest::writeFile(folder + "/.credentials.json", older.credentials);
  claude.release("held");
  const RunResult& r = session.wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(profileFile("work", "credentials.json")), newer.credentials);
  EXPECT_FALSE(yavtest::fileExists(folder + "/.credentials.json"));
  EXPECT_EQ(keychain.items().size(), 1u) << "the session left an item";
  // Bytes held nowhere else are kept.
  const std::string kept = home.at(".yavhome/kept");
  ASSERT_NE(r.out.find("Claude Code's plaintext file " + folder +
                       "/.credentials.json was older than its login in the Keychain, so it was "
                       "kept in " +
                       kept),
            std::string::npos)
      << r.out;
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator(kept)) {
    found = found || yavtest::readFile(e.path().string()) == older.credentials;
  }
  EXPECT_TRUE(found) << "the older tokens were lost";
}

}  // namespace
