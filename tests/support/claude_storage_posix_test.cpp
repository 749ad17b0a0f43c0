// The emulation of Claude Code's secure storage on a Mac, which yav's own
// Keychain tests stand on: if it strays from what Claude Code does, those
// tests prove nothing. Checked here against what Claude Code is known to do,
// not against yav's code.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "support/claude_storage.hpp"
#include "support/fake_claude.hpp"
#include "support/files.hpp"
#include "support/keychain_standin.hpp"
#include "support/support.hpp"

namespace {

using yavtest::ClaudeSaved;
using yavtest::ClaudeSource;
using yavtest::Environment;

const std::string kService = "Claude Code-credentials";

// The key a main item's pointer holds ("" when it holds none), read
// without the emulation's own parser.
std::string keyIn(const std::string& item) {
  const std::string mark = "\"key\":\"";
  std::size_t at = item.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return item.substr(at, item.find('"', at) - at);
}

class ClaudeStorage : public ::testing::Test {
 protected:
  yavtest::TempDir home;
  yavtest::FakeClaude claude{home};
  yavtest::StandinKeychain keychain{home, claude.binDir()};
  Environment env{{"HOME", home.path()}, {"USER", "ann"}};

  std::optional<std::string> item(const std::string& service = kService) const {
    return keychain.get(service, "ann");
  }
  std::string plaintextFile() const { return home.at(".claude/.credentials.json"); }

  // A login too long for one line, in Claude Code's pretty layout: its
  // tokens and two long members, the smaller one first.
  static std::string longLogin(const std::string& tag) {
    return "{\n  \"claudeAiOauth\": {\n    \"accessToken\": \"test-access-" + tag +
           "\",\n    \"expiresAt\": 1.7e12\n  },\n  \"mid\": \"" + std::string(1500, 'm') +
           "\",\n  \"big\": \"" + tag + std::string(1900, 'b') +
           "\",\n  \"small\": [1, 2.50, true, null, \"\\u00e9\"]\n}\n";
  }
  // The same login as Claude Code makes it of its two items: compact, the
  // main item's members in their order, then the sealed one.
  static std::string longLoginMerged(const std::string& tag) {
    return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + tag +
           "\",\"expiresAt\":1700000000000},\"mid\":\"" + std::string(1500, 'm') +
           "\",\"small\":[1,2.5,true,null,\"\xC3\xA9\"],\"big\":\"" + tag + std::string(1900, 'b') +
           "\"}";
  }

  yavtest::RunResult runClaude(const std::vector<std::string>& args) {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = env;
    for (const auto& [k, v] : claude.env()) opts.env[k] = v;
    for (const auto& [k, v] : keychain.env()) opts.env[k] = v;
    return yavtest::runProgram(claude.binDir() + "/claude", opts);
  }
};

TEST_F(ClaudeStorage, ALongLoginSplitsOverAnOverflowItemOfAlternatingSlots) {
  int n = 0;
  for (char slot : {'a', 'b', 'a'}) {
    SCOPED_TRACE(std::string("slot ") + slot);
    const std::string tag = "t" + std::to_string(++n);
    yavtest::ClaudeWriteResult w = keychain.writeAsClaude(env, longLogin(tag));
    EXPECT_EQ(w.saved, ClaudeSaved::Keychain) << w.error;
    EXPECT_EQ(w.slot, slot);

    // The largest member moved, and no more than had to: what stays is
    // compact, as JSON.stringify writes it, with the pointer last.
    const std::string main = item().value_or("");
    const std::string key = keyIn(main);
    EXPECT_EQ(main,
              "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + tag +
                  "\",\"expiresAt\":1700000000000},\"mid\":\"" + std::string(1500, 'm') +
                  "\",\"small\":[1,2.5,true,null,\"\xC3\xA9\"],\"keychainOverflow\":{\"slot\":\"" +
                  slot + "\",\"key\":\"" + key + "\"}}");
    // 32 bytes in base64.
    EXPECT_EQ(key.size(), 44u);
    EXPECT_EQ(key.back(), '=');
    const std::optional<std::string> blob = item(kService + "-overflow-" + slot);
    ASSERT_TRUE(blob);
    EXPECT_EQ(yavtest::openOverflow(key, *blob),
              "{\"big\":\"" + tag + std::string(1900, 'b') + "\"}");

    yavtest::ClaudeLogin read = keychain.readAsClaude(env);
    EXPECT_EQ(read.from, ClaudeSource::Keychain);
    EXPECT_FALSE(read.partial);
    EXPECT_EQ(read.text, longLoginMerged(tag));
    EXPECT_EQ(yavtest::mergeOverflow(main, blob).login, longLoginMerged(tag));

    // The other slot holds the login before, sealed with another key.
    const char other = slot == 'a' ? 'b' : 'a';
    for (const std::optional<std::string>& wrong :
         {item(kService + "-overflow-" + other), std::optional<std::string>()}) {
      yavtest::ClaudeMerge m = yavtest::mergeOverflow(main, wrong);
      EXPECT_TRUE(m.partial);
      EXPECT_EQ(m.login, "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + tag +
                             "\",\"expiresAt\":1700000000000},\"mid\":\"" + std::string(1500, 'm') +
                             "\",\"small\":[1,2.5,true,null,\"\xC3\xA9\"]}");
    }
  }

  // Without its overflow item Claude Code has only what the main item holds.
  yavtest::removeAll(keychain.itemPath(home.at("keychain"), kService + "-overflow-a", "ann"));
  yavtest::ClaudeLogin read = keychain.readAsClaude(env);
  EXPECT_EQ(read.from, ClaudeSource::Keychain);
  EXPECT_TRUE(read.partial);
  EXPECT_EQ(read.text->find("\"big\""), std::string::npos);
}

TEST_F(ClaudeStorage, OnlyALineLongerThanClaudeCodesLimitSplitsTheLogin) {
  // The line is its fixed words, then two hex digits for each character of
  // the text once every character outside printable ASCII is a \uXXXX
  // escape, one for each UTF-16 code unit.
  const std::string words = "add-generic-password -U -a \"ann\" -s \"" + kService + "\" -X \"\"\n";
  ASSERT_EQ((yavtest::kClaudeMaxLine - words.size()) % 2, 0u);
  const std::size_t room = (yavtest::kClaudeMaxLine - words.size()) / 2;
  const std::string head = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-x\"},\"pad\":\"";
  struct Case {
    std::string what;
    std::string piece;    // forty of them, in the pad string or after it
    std::size_t escaped;  // its length once escaped
    bool betweenTokens;
  };
  const std::vector<Case> cases = {
      {"printable ASCII", "p", 1, false},
      {"a two-byte letter", "\xC3\xA9", 6, false},
      {"a character past the BMP", "\xF0\x9F\x98\x80", 12, false},
      {"line ends of a laid-out text", "\n", 6, true},
  };
  for (const Case& c : cases) {
    for (std::size_t over : {0, 1}) {
      SCOPED_TRACE(c.what + (over ? ", one past the limit" : ", at the limit"));
      yavtest::removeAll(home.at("keychain/items"));
      yavtest::makeDirs(home.at("keychain/items"));
      std::string pieces;
      for (int i = 0; i < 40; ++i) pieces += c.piece;
      const std::size_t fill = room + over - head.size() - 2 - 40 * c.escaped;
      const std::string text = c.betweenTokens ? head + std::string(fill, 'p') + "\"" + pieces + "}"
                                               : head + pieces + std::string(fill, 'p') + "\"}";
      yavtest::ClaudeWriteResult w = keychain.writeAsClaude(env, text);
      EXPECT_EQ(w.saved, ClaudeSaved::Keychain) << w.error;
      if (over == 0) {
        EXPECT_EQ(w.slot, std::nullopt);
        EXPECT_EQ(item(), text);
        EXPECT_EQ(keychain.items().size(), 1u);
        EXPECT_EQ(keychain.readAsClaude(env).text, text);
      } else {
        EXPECT_EQ(w.slot, 'a');
        EXPECT_NE(item().value_or("").find("\"keychainOverflow\""), std::string::npos);
        EXPECT_TRUE(item(kService + "-overflow-a"));
      }
    }
  }

  // With Claude Code's overflow switched off, a long login goes in whole.
  keychain.claudeOverflows(false);
  yavtest::removeAll(home.at("keychain/items"));
  yavtest::makeDirs(home.at("keychain/items"));
  yavtest::ClaudeWriteResult w = keychain.writeAsClaude(env, longLogin("whole"));
  EXPECT_EQ(w.saved, ClaudeSaved::Keychain) << w.error;
  EXPECT_EQ(item(), longLogin("whole"));
  EXPECT_EQ(keychain.items().size(), 1u);
}

TEST_F(ClaudeStorage, ALoginTheKeychainWillNotTakeGoesToThePlaintextFile) {
  // In a config folder not made yet, which the fallback makes private.
  const std::string folder = home.at("cfg");
  env["CLAUDE_CONFIG_DIR"] = folder;
  const std::string service = kService + "-" + yav::sha256::hex(folder).substr(0, 8);
  const std::string file = folder + "/.credentials.json";
  ASSERT_EQ(keychain.writeAsClaude(env, longLogin("one")).slot, 'a');

  keychain.refuseWrites();
  const std::string refused = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-two\"}}";
  yavtest::ClaudeWriteResult w = keychain.writeAsClaude(env, refused);
  EXPECT_EQ(w.saved, ClaudeSaved::PlaintextFile);
  EXPECT_NE(w.error.find("couldn't be completed"), std::string::npos) << w.error;
  EXPECT_EQ(yavtest::readFile(file), refused);
  EXPECT_EQ(yavtest::fileMode(file), 0600u);
  EXPECT_EQ(yavtest::fileMode(folder), 0700u);
  // The item and its overflow item would be read before the file.
  EXPECT_TRUE(keychain.items().empty());
  yavtest::ClaudeLogin read = keychain.readAsClaude(env);
  EXPECT_EQ(read.from, ClaudeSource::PlaintextFile);
  EXPECT_EQ(read.text, refused);

  // A login too long even split, as a text that is no object is, goes to
  // the file however willing the Keychain is.
  keychain.acceptWrites();
  const std::string list = "[\"" + std::string(3000, 'x') + "\"]";
  w = keychain.writeAsClaude(env, list);
  EXPECT_EQ(w.saved, ClaudeSaved::PlaintextFile);
  EXPECT_EQ(yavtest::readFile(file), list);
  EXPECT_TRUE(keychain.items().empty());

  // The next good write puts the Keychain first again, and the file goes.
  w = keychain.writeAsClaude(env, refused);
  EXPECT_EQ(w.saved, ClaudeSaved::Keychain) << w.error;
  EXPECT_EQ(keychain.get(service, "ann"), refused);
  EXPECT_FALSE(yavtest::fileExists(file));
}

// Only an item that gives a JSON value other than null counts as a login:
// it alone is deleted when a write falls back to the file, and it alone
// lets the file stay after a write that the Keychain takes.
TEST_F(ClaudeStorage, WhetherTheItemHoldsALoginDecidesWhatAWriteCleansUp) {
  struct Case {
    std::string what;
    std::optional<std::string> item;
    bool answers;
  };
  const std::vector<Case> cases = {
      {"no item", std::nullopt, false},
      {"an empty item", "", false},
      {"null", " null\n", false},
      {"text that is no JSON", "{\"claudeAiOauth\":", false},
      {"an object", "{\"claudeAiOauth\":{}}", true},
      {"a string", "\"x\"", true},
  };
  const std::string login = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-new\"}}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yavtest::makeDirs(home.at(".claude"));
    auto arrange = [&] {
      yavtest::removeAll(home.at("keychain/items"));
      yavtest::makeDirs(home.at("keychain/items"));
      if (c.item) keychain.set(kService, "ann", *c.item);
      yavtest::writeFile(plaintextFile(), "{\"older\":1}");
    };

    arrange();
    keychain.refuseWrites();
    EXPECT_EQ(keychain.writeAsClaude(env, login).saved, ClaudeSaved::PlaintextFile);
    EXPECT_EQ(yavtest::readFile(plaintextFile()), login);
    EXPECT_EQ(item(), c.answers ? std::nullopt : c.item);
    keychain.acceptWrites();

    arrange();
    EXPECT_EQ(keychain.writeAsClaude(env, login).saved, ClaudeSaved::Keychain);
    EXPECT_EQ(item(), login);
    EXPECT_EQ(yavtest::fileExists(plaintextFile()), c.answers);
  }
}

TEST_F(ClaudeStorage, ALockedKeychainIsNeitherWrittenAroundNorReadAround) {
  const std::string first = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-1\"}}";
  const std::string second = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-2\"}}";
  ASSERT_EQ(keychain.writeAsClaude(env, first).saved, ClaudeSaved::Keychain);
  yavtest::makeDirs(home.at(".claude"));
  yavtest::writeFile(plaintextFile(), "{\"stale\":1}");

  keychain.lock();
  yavtest::ClaudeWriteResult w = keychain.writeAsClaude(env, second);
  EXPECT_EQ(w.saved, ClaudeSaved::Nothing);
  EXPECT_NE(w.error.find("User interaction is not allowed"), std::string::npos) << w.error;
  EXPECT_EQ(yavtest::readFile(plaintextFile()), "{\"stale\":1}");
  yavtest::ClaudeLogin read = keychain.readAsClaude(env);
  EXPECT_EQ(read.from, ClaudeSource::Locked);
  EXPECT_EQ(read.text, std::nullopt);

  // Locked or not, a missing item is missing.
  yavtest::removeAll(keychain.itemPath(home.at("keychain"), kService, "ann"));
  read = keychain.readAsClaude(env);
  EXPECT_EQ(read.from, ClaudeSource::PlaintextFile);
  EXPECT_EQ(read.text, "{\"stale\":1}");
  keychain.set(kService, "ann", first);

  // A logout takes what it can: the file, not the locked item.
  EXPECT_NE(keychain.deleteAsClaude(env), "");
  EXPECT_EQ(item(), first);
  EXPECT_FALSE(yavtest::fileExists(plaintextFile()));
  keychain.unlock();
  EXPECT_EQ(keychain.readAsClaude(env).text, first);
}

// The stand-in program as the fake claude and yav meet it.
TEST_F(ClaudeStorage, TheFakeClaudeStoresThroughTheStandInProgram) {
  const std::string bin = claude.binDir() + "/security";
  yavtest::RunOptions opts;
  opts.env = env;
  for (const auto& [k, v] : keychain.env()) opts.env[k] = v;
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
  };
  keychain.set(kService, "ann", "{}");
  const std::vector<Case> locked = {
      {"a find of an item there",
       {"find-generic-password", "-a", "ann", "-s", kService, "-w"},
       "",
       36,
       "security: SecKeychainItemCopyContent: User interaction is not allowed.\n"},
      {"a find of a missing item",
       {"find-generic-password", "-a", "ann", "-s", "other", "-w"},
       "",
       44,
       "security: SecKeychainSearchCopyNext: The specified item could not be found in the "
       "keychain.\n"},
      {"a delete",
       {"delete-generic-password", "-a", "ann", "-s", kService},
       "",
       36,
       "security: SecKeychainItemCopyContent: User interaction is not allowed.\n"},
  };
  keychain.lock();
  for (const Case& c : locked) {
    SCOPED_TRACE(c.what);
    opts.args = c.args;
    yavtest::RunResult r = yavtest::runProgram(bin, opts);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  keychain.unlock();
  keychain.refuseWrites();
  opts.args = {"-i"};
  opts.input = "add-generic-password -U -a \"ann\" -s \"new\" -X \"7b7d\"\n";
  yavtest::RunResult r = yavtest::runProgram(bin, opts);
  EXPECT_EQ(r.status, 25);
  EXPECT_EQ(keychain.get("new", "ann"), std::nullopt);
  keychain.acceptWrites();
  // The sealed blob travels with -w on the command line.
  opts.args = {"add-generic-password", "-U", "-a", "ann", "-s", "blob", "-w", "c2VhbGVk"};
  opts.input.clear();
  EXPECT_EQ(yavtest::runProgram(bin, opts).status, 0);
  EXPECT_EQ(keychain.get("blob", "ann"), "c2VhbGVk");
  yavtest::removeAll(home.at("keychain/items"));
  yavtest::makeDirs(home.at("keychain/items"));

  // claude's refresh of a long login splits it; its login of a short one
  // under refused writes goes to the file; its logout takes everything.
  yavtest::makeDirs(home.at(".claude"));
  claude.refreshGives("r", longLogin("r"));
  r = runClaude({"refresh", "r"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(keychain.readAsClaude(env).text, longLoginMerged("r"));
  EXPECT_TRUE(item(kService + "-overflow-a"));
  // Only the verb is on the command line, as yav's tests ask of every run.
  const std::string calls = keychain.calls();
  EXPECT_NE(calls.find("\nclaude-write\n"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("test-"), std::string::npos) << calls;

  keychain.refuseWrites();
  const std::string login = "{\"claudeAiOauth\":{\"accessToken\":\"test-access-l\"}}";
  claude.loginGives(login, "{}");
  r = runClaude({"auth", "login"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(plaintextFile()), login);
  EXPECT_TRUE(keychain.items().empty());
  EXPECT_EQ(keychain.readAsClaude(env).text, login);

  keychain.acceptWrites();
  ASSERT_EQ(keychain.writeAsClaude(env, longLogin("s")).saved, ClaudeSaved::Keychain);
  yavtest::writeFile(plaintextFile(), login);
  r = runClaude({"auth", "logout"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(keychain.items().empty());
  EXPECT_FALSE(yavtest::fileExists(plaintextFile()));
  EXPECT_EQ(keychain.readAsClaude(env).from, ClaudeSource::Nothing);
}

TEST_F(ClaudeStorage, NamesComeFromTheEnvironmentAlone) {
  auto suffix = [](const std::string& text) { return "-" + yav::sha256::hex(text).substr(0, 8); };
  // Without $USER, the user database's name, if Claude Code takes it.
  std::string database = "claude-code-user";
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) {
    std::string name = pw->pw_name;
    if (!name.empty() &&
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789._-") == std::string::npos) {
      database = name;
    }
  }
  const std::string dir = home.at("cfg"), store = home.at("store");
  const std::string usual = home.at(".claude");
  // "Nguyễn" with its two marks apart, and composed into one letter.
  const std::string nfd = home.at("Nguye\xCC\x82\xCC\x83n");
  const std::string nfc = home.at("Nguy\xE1\xBB\x85n");
  struct Case {
    std::string what;
    Environment env;
    std::string account, service, folder;
  };
  const std::vector<Case> cases = {
      {"a plain login name", {{"USER", "ann.lee_2-B"}}, "ann.lee_2-B", kService, usual},
      {"a login name with a blank", {{"USER", "ann lee"}}, "claude-code-user", kService, usual},
      {"a login name with an @",
       {{"USER", "ann@corp.example"}},
       "claude-code-user",
       kService,
       usual},
      {"an empty login name", {{"USER", ""}}, database, kService, usual},
      {"no login name", {}, database, kService, usual},
      {"a config folder", {{"CLAUDE_CONFIG_DIR", dir}}, database, kService + suffix(dir), dir},
      {"a config folder defined empty", {{"CLAUDE_CONFIG_DIR", ""}}, database, kService, usual},
      {"a trailing slash",
       {{"CLAUDE_CONFIG_DIR", dir + "/"}},
       database,
       kService + suffix(dir + "/"),
       dir + "/"},
      {"a folder named in NFD",
       {{"CLAUDE_CONFIG_DIR", nfd}},
       database,
       kService + suffix(nfc),
       nfc},
      {"a storage folder of its own",
       {{"CLAUDE_CONFIG_DIR", dir}, {"CLAUDE_SECURESTORAGE_CONFIG_DIR", store}},
       database,
       kService + suffix(store),
       store},
      {"a storage folder defined empty",
       {{"CLAUDE_CONFIG_DIR", dir}, {"CLAUDE_SECURESTORAGE_CONFIG_DIR", ""}},
       database,
       kService,
       usual},
      {"a storage folder named in NFD",
       {{"CLAUDE_SECURESTORAGE_CONFIG_DIR", nfd}},
       database,
       kService + suffix(nfc),
       nfc},
      {"a custom OAuth server",
       {{"CLAUDE_CODE_CUSTOM_OAUTH_URL", "https://claude.example/"}, {"CLAUDE_CONFIG_DIR", dir}},
       database,
       "Claude Code-custom-oauth-credentials" + suffix(dir),
       dir},
      {"a custom OAuth server defined empty",
       {{"CLAUDE_CODE_CUSTOM_OAUTH_URL", ""}},
       database,
       kService,
       usual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment e = c.env;
    e["HOME"] = home.path();
    yavtest::ClaudeNames names = yavtest::claudeNames(e);
    EXPECT_EQ(names.account, c.account);
    EXPECT_EQ(names.service, c.service);
    EXPECT_EQ(names.folder, c.folder);
    EXPECT_EQ(names.overflowService('b'), c.service + "-overflow-b");
  }
  // The file and the lock in the folder, with one slash however it ends.
  yavtest::ClaudeNames names = yavtest::claudeNames({{"CLAUDE_CONFIG_DIR", dir + "/"}});
  EXPECT_EQ(names.plaintextFile(), dir + "/.credentials.json");
  EXPECT_EQ(names.lockFolder(), dir + "/.storage-write.lock");
}

}  // namespace
