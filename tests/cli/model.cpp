#include "cli/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "atomicfile/links.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "claude/credentials.hpp"
#include "claude/paths.hpp"
#include "lock/age.hpp"
#include "support/background.hpp"
#include "support/claude_storage.hpp"
#include "support/fake_claude.hpp"
#include "support/files.hpp"
#include "support/keychain_standin.hpp"
#include "support/support.hpp"

namespace yavtest {

namespace {

constexpr int kAccounts = 4;

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}
const std::vector<std::string> kCustomNames = {"home", "work", "Work2", "personal"};

// Accounts 0 and 2 are one person in two organizations, and so are 1 and
// 3: one account id and one address each, two organization ids.
int person(int id) {
  return id % 2;
}

std::string email(int id) {
  return "acc" + std::to_string(person(id)) + "@example.com";
}

// long: with the tokens of MCP servers besides, too many for one Keychain
// item, which Claude Code then splits.
std::string credentials(int id, int gen, bool long_ = false) {
  std::string tag = "acc" + std::to_string(id) + "-g" + std::to_string(gen);
  std::string mcp;
  if (long_) {
    mcp = ",\"mcpOAuth\":{\"srv|" + tag + "\":{\"accessToken\":\"test-mcp-" + tag + "-" +
          std::string(2600, 'm') + "\"}}";
  }
  return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + tag +
         "\",\"refreshToken\":\"test-refresh-" + tag +
         "\",\"expiresAt\":1767225600000,\"refreshTokenExpiresAt\":4102444800000,"
         "\"scopes\":[\"user:inference\"],\"subscriptionType\":\"pro\"}" +
         mcp + "}";
}

std::string accountText(int id) {
  return "{\"accountUuid\":\"uuid-" + std::to_string(person(id)) + "\",\"emailAddress\":\"" +
         email(id) + "\",\"planDisplayName\":\"Pro\",\"organizationUuid\":\"org-" +
         std::to_string(id) + "\"}";
}

// Claude Code's config: the members yav must keep, and the account.
const std::string kOtherMembers =
    "\"numStartups\": 7, \"projects\": {\"/p\": {\"allowedTools\": [], \"cost\": 1.0e+2}}, "
    "\"tip\": \"<a&b> \\u00e9\", \"userID\": \"abc\"";

std::string configWith(int id) {
  return "{" + kOtherMembers + ", \"oauthAccount\": " + accountText(id) + "}";
}

struct SavedProfile {
  int id;
  std::string creds;
};

struct Model {
  std::map<std::string, SavedProfile> profiles;  // byte order, as yav sorts
  std::optional<int> live;
  std::string liveCreds;
  // False while the config names no account beside the live credentials
  // (deleted, or its account taken out): yav cannot tell whose they are.
  bool ownerKnown = true;
  std::map<int, int> gen;
  // Odd accounts' logins are long ones.
  bool longLogins = false;
  std::map<int, std::string> newest;  // the newest tokens of each account
  std::set<int> tracked;              // accounts whose tokens must survive

  // Sessions by profile name: the account, what its folder holds, and the
  // runs waiting in it. A session whose last yav was killed keeps its
  // tokens in the folder until the next yav command.
  struct Session {
    int id = 0;
    std::string creds;
    std::vector<std::string> members;
    bool cutOff = false;
  };
  std::map<std::string, Session> sessions;

  // Whether profile name's account is in a running session: yav next
  // moves a session's folder to another account, so not always its own.
  bool inSession(const std::string& name) const {
    auto p = profiles.find(name);
    for (const auto& [folder, s] : sessions) {
      if (s.members.empty()) continue;
      if (p == profiles.end() ? folder == name : s.id == p->second.id) return true;
    }
    return false;
  }

  std::optional<std::string> findByUUID(int id) const {
    for (const auto& [name, p] : profiles) {
      if (p.id == id) return name;
    }
    return std::nullopt;
  }

  // Exact name, else a unique case-insensitive prefix.
  std::optional<std::string> resolve(const std::string& input) const {
    std::vector<std::string> matches;
    for (const auto& [name, p] : profiles) {
      if (name == input) return name;
      if (yav::text::toLower(name).rfind(yav::text::toLower(input), 0) == 0) {
        matches.push_back(name);
      }
    }
    if (matches.size() == 1) return matches[0];
    return std::nullopt;
  }

  std::string text(int id, int generation) const {
    return credentials(id, generation, longLogins && id % 2 == 1);
  }

  std::string issue(int id) {
    newest[id] = text(id, ++gen[id]);
    tracked.insert(id);
    return newest[id];
  }

  bool anyProfileHolds(const std::string& creds) const {
    for (const auto& [name, p] : profiles) {
      if (p.creds == creds) return true;
    }
    return false;
  }

  // Forget an account's tokens when the user removed its last copy.
  void forgetIfGone(int id) {
    if (live == id && liveCreds == newest[id]) return;
    if (!findByUUID(id)) tracked.erase(id);
  }
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string withoutMark(std::string text) {
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  return text;
}

// What Claude Code itself makes of its files, or yav of them: the e-mail
// address of the account it names, "" for none.
struct Named {
  std::string email;
  std::string error;  // why the answer could not be read
};

Named namedIn(const yavtest::RunResult& r) {
  auto [s, err] = yav::json::decodeObject(r.out);
  if (err || s.count("loggedIn") == 0) return {"", "no JSON object with loggedIn"};
  if (s["loggedIn"] != "true") return {};
  auto it = s.find("email");
  if (it == s.end()) return {};
  return {yav::json::decodeString(it->second).value_or(""), ""};
}

class ModelRun {
 public:
  ModelRun(std::uint64_t seed, const ModelOptions& options)
      : rng_(seed),
        folderRng_(seed),
        keychainRng_(seed),
        layout_(options.layout),
        rotations_(options.rotations),
        realBin_(options.realClaudeBin),
        realProgram_(options.realClaudeProgram),
        oldConfig_(options.layout.oldConfig) {
    last_ = "(the home as it starts)";
    if (options.store == Store::Keychain) keychain_.emplace(home_, claude_.binDir());
    model_.longLogins = keychain_ && options.longLogins;
    fallback_ = keychain_ && options.fallback;
    yavtest::makeDirs(claudeDir());
    // Claude Code starts logged in to an account that yav has not seen yet.
    int first = 0;
    model_.live = first;
    model_.liveCreds = writeIssued("", first);
    yavtest::writeFile(configPath(), configWith(first));
    if (oldConfig_ && layout_.decoy) {
      decoy_ = configWith(randomInt(1, kAccounts - 1));
      yavtest::writeFile(mainConfigPath(), decoy_);
    }
    if (judged()) {
      // Claude Code adds members of its own on its first run, and writes
      // the config again only when something changes.
      judge();
      if (::testing::Test::HasFailure()) return;
    }
    if (layout_.bom) markConfig();
    if (layout_.linked) linkLiveFiles();
    rebaseline();
  }

  ~ModelRun() {
    // Runs still waiting in a session end with the test.
    for (auto& [tag, job] : runs_) claude_.release(tag);
    for (auto& [tag, job] : runs_) job->wait();
  }

  void step(int n) {
    SCOPED_TRACE("step " + std::to_string(n));
    before_.clear();
    // Now and then a Claude Code died holding one of its locks: yav takes it
    // over as Claude Code would, and nothing else changes.
    if (randomInt(0, 9) == 0) plantAbandonedLock();
    // Now and then the person damages the live credentials or Claude Code's
    // config by hand.
    // (Not while the config names another account: whose the damaged text
    // is could not be told.)
    if (!misnamed_ && randomInt(0, 19) == 0) damageCredentials();
    if (randomInt(0, 19) == 0) loseAccount();
    // Or moves them into a dotfiles folder and links them back.
    if (randomInt(0, 29) == 0) linkLiveFiles();
    // Or links an idle session's login to the live one.
    if (folderChance(30)) plantSessionLink();
    // Or points Claude Code's secure storage into yav's own folder.
    if (folderChance(25)) storageInYavFolder();
    // Moves of sessions and of the live files by yav next, where asked for,
    // come on top of the other steps, which each seed keeps as they were.
    int pick = std::uniform_int_distribution<int>(0, rotations_ ? 139 : 119)(rng_);
    // Claude Code (or the person through it) changes its files by itself.
    if (judged() && randomInt(0, 5) == 0)
      claudeSide();
    else if (pick >= 130)
      autoLive();
    else if (pick >= 120)
      nextInSession();
    else if (pick >= 100)
      sessionStep(pick - 100);
    else if (pick < 18)
      refresh();
    else if (pick < 38)
      switchTo();
    else if (pick < 52)
      add();
    else if (pick < 64)
      login();
    else if (pick < 70)
      logout();
    else if (pick < 80)
      remove();
    else if (pick < (rotations_ ? 88 : 90))
      menu();
    else if (pick < 90)
      nextLive();
    else if (pick < 95)
      // Damaged credentials are no login to Claude Code, whatever the config
      // names, and so none to show.
      expectStatus(run({"current"}), model_.live && model_.ownerKnown && liveIsWhole() ? 0 : 1);
    else
      expectStatus(run({"ls"}), 0);
    checkFiles();
    if (judged() && !::testing::Test::HasFailure()) judge();
  }

  // What the step did: what came to the files first, and then the command.
  std::string lastCommand() const { return before_ + last_; }

 private:
  yavtest::TempDir home_;
  yavtest::FakeClaude claude_{home_};
  std::optional<yavtest::StandinKeychain> keychain_;
  // Claude Code's writes of the live login are refused by the Keychain now
  // and then, and it keeps the login in its plaintext file instead.
  bool fallback_ = false;
  Model model_;
  std::mt19937_64 rng_;
  // The session-folder traps draw from their own sequence, so that they
  // leave every other step of a seed as it was.
  std::mt19937_64 folderRng_;
  bool folderChance(int in) { return std::uniform_int_distribution<int>(1, in)(folderRng_) == 1; }
  // And the Keychain's refusals from theirs.
  std::mt19937_64 keychainRng_;
  bool keychainChance(int in) {
    return std::uniform_int_distribution<int>(1, in)(keychainRng_) == 1;
  }
  Layout layout_;
  bool rotations_ = false;
  std::string realBin_, realProgram_;
  // Whether the config is .config.json still: deleting that file sends
  // Claude Code back to .claude.json.
  bool oldConfig_;
  // The .claude.json that Claude Code does not read while .config.json
  // exists; "" when there is none.
  std::string decoy_;
  // The account the config names while the live tokens are another's.
  std::optional<int> misnamed_;
  std::string originalMembers_;
  std::string last_;
  std::string before_;
  bool membersGone_ = false;
  // The text of the link at each of Claude Code's files; "" when not linked.
  std::string credsLink_, configLink_;
  int moved_ = 0;

  bool judged() const { return !realProgram_.empty(); }

  std::string claudeRel() const {
    return layout_.configDir.empty() ? ".claude" : layout_.configDir;
  }
  std::string claudeDir() const { return home_.at(claudeRel()); }
  std::string credsPath() const { return home_.at(claudeRel() + "/.credentials.json"); }
  std::string mainConfigPath() const {
    return home_.at(layout_.configDir.empty() ? ".claude.json" : claudeRel() + "/.claude.json");
  }
  std::string oldConfigPath() const { return home_.at(claudeRel() + "/.config.json"); }
  // The config Claude Code reads and writes.
  std::string configPath() const { return oldConfig_ ? oldConfigPath() : mainConfigPath(); }
  // The file a write of the config lands in, through a link.
  std::string configTarget() const { return configLink_.empty() ? configPath() : configLink_; }

  static constexpr const char* kUser = "ann";
  std::string sessionFolder(const std::string& name) const {
    return home_.at(".yavhome/sessions/" + name + "/claude");
  }

  // What a Claude Code run on a folder's login has in its environment ("" for
  // the live one).
  yavtest::Environment claudeEnv(const std::string& folder) const {
    yavtest::Environment env = {{"HOME", home_.path()}, {"USER", kUser}};
    if (!folder.empty()) {
      env["CLAUDE_CONFIG_DIR"] = folder;
    } else if (!layout_.configDir.empty()) {
      env["CLAUDE_CONFIG_DIR"] = claudeDir();
    }
    return env;
  }

  // Claude Code's file backups of its overflow item where names keeps its
  // storage, by what follows the prefix in their names.
  static std::map<std::string, std::string> backupsIn(const yavtest::ClaudeNames& names) {
    std::map<std::string, std::string> backups;
    for (const std::string& path : names.backupFiles()) {
      const std::string name = std::filesystem::path(path).filename().string();
      backups[name.substr(yav::claude::kBackupPrefix.size())] = yavtest::readFile(path);
    }
    return backups;
  }
  // The tokens of the live login (folder "") or of a session folder, as yav
  // reads them: a Mac login's main item with its overflow item and their
  // backups, or Claude Code's plaintext file while the Keychain holds no
  // login.
  std::optional<std::string> readTokens(const std::string& folder) const {
    if (keychain_) {
      const yavtest::ClaudeNames names = yavtest::claudeNames(claudeEnv(folder));
      std::optional<std::string> item = keychain_->get(names.service, names.account);
      if (item && !emptyText(*item)) {
        const std::string slot = yav::claude::overflowSlot(*item);
        std::optional<std::string> sealed =
            slot.empty() ? std::nullopt
                         : keychain_->get(names.overflowService(slot[0]), names.account);
        return yav::claude::joinKeychainLogin({*item, sealed, backupsIn(names)});
      }
      // A link planted in a session folder holds none of the session's own.
      const std::string file = names.plaintextFile();
      if (yavtest::fileExists(file) && (folder.empty() || !std::filesystem::is_symlink(file))) {
        return yav::claude::joinKeychainLogin({yavtest::readFile(file), {}, backupsIn(names)});
      }
      // Backups whose login is gone come with what there is.
      if (std::map<std::string, std::string> left = backupsIn(names); !left.empty()) {
        return yav::claude::joinKeychainLogin({item.value_or(""), {}, std::move(left)});
      }
      return item;
    }
    std::string path = folder.empty() ? credsPath() : folder + "/.credentials.json";
    // A link planted in a session folder holds none of the session's own.
    if (!folder.empty() && std::filesystem::is_symlink(path)) return std::nullopt;
    if (!yavtest::fileExists(path)) return std::nullopt;
    return yavtest::readFile(path);
  }
  // Claude Code's write of fresh tokens, and what they are then as yav
  // reads them: a login too long for one Keychain item is split over two.
  std::string writeTokens(const std::string& folder, const std::string& text) {
    if (keychain_) {
      // Now and then the Keychain will not take the live login, and Claude
      // Code falls back to its plaintext file.
      const bool refused = fallback_ && folder.empty() && keychainChance(4);
      if (refused) {
        before_ += "(the Keychain refuses it) ";
        keychain_->refuseWrites();
      }
      yavtest::ClaudeWriteResult w = keychain_->writeAsClaude(claudeEnv(folder), text);
      if (refused) keychain_->acceptWrites();
      EXPECT_NE(w.saved, yavtest::ClaudeSaved::Nothing)
          << "Claude Code could not write: " << w.error;
      return readTokens(folder).value_or("(none)");
    }
    yavtest::writeFile(folder.empty() ? credsPath() : folder + "/.credentials.json", text);
    return text;
  }
  std::string writeLive(const std::string& text) { return writeTokens("", text); }
  // Fresh tokens for id, written by Claude Code in folder: the account's
  // newest from now on.
  std::string writeIssued(const std::string& folder, int id) {
    std::string tokens = writeTokens(folder, model_.issue(id));
    model_.newest[id] = tokens;
    return tokens;
  }
  // The person's own hand on the live tokens, where Claude Code reads them.
  void spoilLive(const std::string& text) {
    if (!keychain_) {
      writeLive(text);
      return;
    }
    const yavtest::ClaudeNames names = yavtest::claudeNames(claudeEnv(""));
    std::optional<std::string> item = keychain_->get(names.service, names.account);
    if ((!item || emptyText(*item)) && yavtest::fileExists(names.plaintextFile())) {
      yavtest::writeFile(names.plaintextFile(), text);
    } else {
      keychain_->set(names.service, names.account, text);
    }
  }

  yavtest::RunOptions options(const std::vector<std::string>& args,
                              const std::string& input = "") const {
    yavtest::RunOptions opts = yavtest::yavOptions(home_.path(), claude_, args, input);
    if (keychain_) {
      for (const auto& [k, v] : keychain_->env()) opts.env[k] = v;
      opts.env["USER"] = kUser;
    }
    if (!layout_.configDir.empty()) opts.env["CLAUDE_CONFIG_DIR"] = claudeDir();
    if (layout_.relative && !layout_.configDir.empty()) {
      opts.env["CLAUDE_CONFIG_DIR"] = layout_.configDir;
      opts.cwd = home_.path();
    }
    // Claude Code's own logout, where it is at hand; the fake one for the
    // rest, which cannot reach the network.
    if (judged() && !args.empty() && args[0] == "logout") {
      opts.env["PATH"] = yavtest::pathWith(realBin_);
    }
    return opts;
  }

  // The real Claude Code on the live files, or on a session's folder.
  yavtest::RunResult realClaude(const std::vector<std::string>& args,
                                const std::string& folder = "") const {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = yavtest::homeEnv(home_.path());
    opts.env["PATH"] = yavtest::pathWith(realBin_);
    if (!layout_.configDir.empty()) opts.env["CLAUDE_CONFIG_DIR"] = claudeDir();
    if (!folder.empty()) opts.env["CLAUDE_CONFIG_DIR"] = folder;
    return yavtest::runProgram(realProgram_, opts);
  }

  // Claude Code and yav name the same account, or none.
  void judge() {
    yavtest::RunResult c = realClaude({"auth", "status", "--json"});
    Named claude = namedIn(c);
    EXPECT_EQ(claude.error, "") << "claude auth status --json: " << c.err;
    // Output for programs: it recovers no cut-off session.
    yavtest::RunResult y = yavtest::runYav(options({"current", "--json"}));
    Named ours = namedIn(y);
    EXPECT_EQ(y.status, 0) << "yav current --json: " << y.err;
    EXPECT_EQ(ours.error, "") << "yav current --json: " << y.err;
    EXPECT_EQ(ours.email, claude.email)
        << "after " << lastCommand() << ": yav current names "
        << (ours.email.empty() ? "no account" : ours.email) << ", Claude Code "
        << (claude.email.empty() ? "no account" : claude.email) << "\nyav: " << y.err;
    // Claude Code's first run adds members of its own.
    rebaseline();
  }

  // Whatever Claude Code wrote is what yav must keep from now on.
  void rebaseline() {
    bool there = yavtest::fileExists(configPath());
    originalMembers_ = otherMembers(there ? yavtest::readFile(configPath()) : "{}");
    membersGone_ = !there;
  }

  // The person's editor saves the config with a byte order mark.
  void markConfig() {
    if (!yavtest::fileExists(configPath())) return;
    std::string text = yavtest::readFile(configPath());
    if (!text.starts_with(kByteOrderMark)) {
      yavtest::writeFile(configTarget(), std::string(kByteOrderMark) + text);
    }
  }

  void claudeSide() {
    int pick = randomInt(0, 5);
    if (pick == 0) return claudeLogout();
    if (pick == 1 && layout_.bom) {
      last_ = "(mark the config)";
      return markConfig();
    }
    if (pick == 2) return misnameAccount();
    claudeSavesConfig();
  }

  // The config with id's account, every other member as on disk, as Claude
  // Code writes it.
  void writeConfigNaming(int id) {
    std::string config =
        yavtest::fileExists(configPath()) ? withoutMark(yavtest::readFile(configPath())) : "{}";
    auto [members, err] = yav::json::decodeObject(config);
    EXPECT_FALSE(err) << "the config is no JSON object";
    members["oauthAccount"] = accountText(id);
    std::string text = "{";
    for (const auto& [name, raw] : members) {
      if (text.size() > 1) text += ",";
      text += yav::json::encodeString(name) + ":" + raw;
    }
    auto [laid, lerr] = yav::json::layout(text + "}", 0);
    EXPECT_FALSE(lerr);
    yavtest::writeFile(configTarget(), laid + "\n");
  }

  // The config names another account than the live tokens, which are byte
  // for byte one profile's: an old config put back by hand, or a switch
  // whose second write never came. Those bytes tell whose the tokens are.
  void misnameAccount() {
    last_ = "(the config names another account)";
    if (!model_.live || !model_.ownerKnown || misnamed_) return;
    auto found = model_.findByUUID(*model_.live);
    if (!found || model_.profiles[*found].creds != model_.liveCreds) return;
    int other = (*model_.live + randomInt(1, kAccounts - 1)) % kAccounts;
    last_ = "(the config names " + email(other) + ", the tokens are " + email(*model_.live) + ")";
    writeConfigNaming(other);
    misnamed_ = other;
  }

  // `claude auth logout` run by the person: the tokens go by their hand.
  void claudeLogout() {
    last_ = "(claude auth logout)";
    yavtest::RunResult r = realClaude({"auth", "logout"});
    EXPECT_EQ(r.status, 0) << "claude auth logout: " << r.err;
    if (model_.live) {
      int id = *model_.live;
      if (!model_.anyProfileHolds(model_.newest[id])) model_.tracked.erase(id);
    }
    model_.live.reset();
    model_.liveCreds.clear();
    model_.ownerKnown = true;
    misnamed_.reset();
    // Claude Code deletes a linked credentials file's link itself.
    credsLink_.clear();
    rebaseline();
  }

  // Claude Code saves its config as it does: under <config>.lock, read
  // again, a temporary file renamed over it, the account as on disk.
  void claudeSavesConfig() {
    last_ = "(Claude Code saves its config)";
    if (!yavtest::fileExists(configPath())) return;
    namespace fs = std::filesystem;
    std::string lock = configPath() + ".lock";
    std::error_code ec;
    // A lock yav never leaves: one planted as abandoned, which Claude Code
    // takes over.
    fs::remove(fs::u8path(lock), ec);
    EXPECT_TRUE(fs::create_directory(fs::u8path(lock), ec)) << "cannot take " << lock;
    auto [members, err] = yav::json::decodeObject(withoutMark(yavtest::readFile(configPath())));
    EXPECT_FALSE(err) << "Claude Code cannot read its config: " << err.message();
    int startups = 0;
    if (auto it = members.find("numStartups"); it != members.end()) {
      startups = static_cast<int>(yav::json::decodeNumber(it->second).value_or(0));
    }
    members["numStartups"] = std::to_string(startups + 1);
    std::string text = "{";
    for (const auto& [name, raw] : members) {
      if (text.size() > 1) text += ",";
      text += yav::json::encodeString(name) + ":" + raw;
    }
    auto [laid, lerr] = yav::json::layout(text + "}", 0);
    EXPECT_FALSE(lerr);
    std::string temp = configTarget() + ".tmp.42.beef";
    yavtest::writeFile(temp, laid + "\n");
    fs::rename(fs::u8path(temp), fs::u8path(configTarget()), ec);
    EXPECT_FALSE(ec) << "cannot rename over the config: " << ec.message();
    fs::remove(fs::u8path(lock), ec);
    rebaseline();
  }

  int randomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return randomInt(0, 1) == 1; }

  std::string randomName() {
    if (coin() && !model_.profiles.empty()) {
      auto it = model_.profiles.begin();
      std::advance(it, randomInt(0, static_cast<int>(model_.profiles.size()) - 1));
      // Sometimes only a prefix of it.
      return coin() ? it->first
                    : it->first.substr(0, static_cast<std::size_t>(
                                              randomInt(1, static_cast<int>(it->first.size()))));
    }
    if (coin()) {
      std::string name = kCustomNames[static_cast<std::size_t>(randomInt(0, 3))];
      // The session folder of "work" once had its Claude Code lock beside
      // it under this name.
      return name == "work" && folderChance(2) ? "work.lock" : name;
    }
    return email(randomInt(0, kAccounts - 1));
  }

  yavtest::RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    describe(args);
    noteHeld();
    recoverCutOff();
    return yavtest::runYav(options(args, input));
  }

  void describe(const std::vector<std::string>& args) {
    last_.clear();
    for (const auto& a : args) last_ += a + " ";
  }

  // Every text yav's data folder holds as credentials: the profiles' own and
  // the copies it kept.
  std::vector<std::string> yavHolds() const {
    std::vector<std::string> held;
    const std::string profilesDir = home_.at(".yavhome/profiles");
    for (const std::string& name : listDir(profilesDir)) {
      for (const std::string& file : listDir(profilesDir + "/" + name)) {
        if (file.starts_with("credentials")) {
          held.push_back(yavtest::readFile(profilesDir + "/" + name + "/" + file));
        }
      }
    }
    for (const std::string& file : listDir(home_.at(".yavhome/kept"))) {
      held.push_back(yavtest::readFile(home_.at(".yavhome/kept/" + file)));
    }
    return held;
  }

  // Bytes yav holds anywhere already, a kept copy included, are not saved
  // again: replacing them loses nothing. What yav held is looked at before
  // each of its runs, since the prediction is made after it.
  void noteHeld() { heldBefore_ = yavHolds(); }
  bool yavHolds(const std::string& creds) const {
    if (model_.anyProfileHolds(creds)) return true;
    return std::find(heldBefore_.begin(), heldBefore_.end(), creds) != heldBefore_.end();
  }
  std::vector<std::string> heldBefore_;

  // What every yav command does first: the tokens a killed session left go
  // into the account's profile, and leave the folder.
  void recoverCutOff() {
    for (auto& [name, session] : model_.sessions) {
      if (session.cutOff) retire(session);
    }
  }

  void retire(Model::Session& session) {
    const std::string& c = session.creds;
    auto found = model_.findByUUID(session.id);
    if (found && !emptyText(c) && model_.profiles[*found].creds != c && !yavHolds(c)) {
      model_.profiles[*found].creds = c;
    }
    session.creds.clear();
    session.cutOff = false;
  }

  std::map<std::string, std::unique_ptr<yavtest::Background>> runs_;
  std::map<std::string, std::shared_ptr<std::atomic<long>>> pids_;
  int runCount_ = 0;

  // Runs whose yav was killed while their claude runs on, or whose claude
  // a launcher started detached and left (launched_ too).
  std::set<std::string> orphans_;
  std::set<std::string> launched_;

  // A `claude` that starts the fake one detached, with no descriptor of
  // the session's, and exits at once, as some wrappers do.
  std::string launcherDir() {
    const std::string dir = home_.at("launcher");
    if (!yavtest::fileExists(dir + "/claude")) {
      yavtest::makeDirs(dir);
      yavtest::writeFile(dir + "/claude", "#!/bin/sh\nexec '" +
                                              yavtest::builtProgram("yav_launcher") + "' '" +
                                              claude_.binDir() + "/claude' \"$@\"\n");
      std::filesystem::permissions(dir + "/claude", std::filesystem::perms::owner_all);
    }
    return dir;
  }

  // A random run waiting in a session (or, with orphaned, a claude whose
  // yav was killed), with its session's name.
  std::optional<std::pair<std::string, std::string>> randomMember(bool orphaned = false) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [name, session] : model_.sessions) {
      for (const std::string& tag : session.members) {
        if ((orphans_.count(tag) != 0) == orphaned) all.emplace_back(name, tag);
      }
    }
    if (all.empty()) return std::nullopt;
    return all[static_cast<std::size_t>(randomInt(0, static_cast<int>(all.size()) - 1))];
  }

  void leave(const std::string& name, const std::string& tag) {
    auto& members = model_.sessions[name].members;
    members.erase(std::find(members.begin(), members.end(), tag));
    runs_.erase(tag);
    pids_.erase(tag);
  }

  void sessionStep(int pick) {
    if (pick < 8) return startSession();
    if (pick < 12) return refreshSession();
    if (pick < 17) return endRun();
    if (pick < 18) return killRun();
    return orphanStep();
  }

  // CLAUDE_SECURESTORAGE_CONFIG_DIR naming a place inside yav's own folder
  // (a session's folder, running or not, the profiles): no command takes a
  // live login from there or puts one in, and nothing changes. Its choices
  // come from the folder generator, so that the other steps stay as they
  // were for each seed.
  void storageInYavFolder() {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(folderRng_); };
    const std::vector<std::string> places = {".yavhome/sessions/work/claude", ".yavhome/profiles",
                                             ".yavhome"};
    const std::vector<std::vector<std::string>> commands = {
        {"add", "stored"}, {"work"}, {"logout"}, {"login"}, {"run", "work", "exit", "0"}};
    const std::string place = home_.at(places[static_cast<std::size_t>(pick(3))]);
    const std::vector<std::string>& args = commands[static_cast<std::size_t>(pick(5))];
    describe(args);
    before_ += "(CLAUDE_SECURESTORAGE_CONFIG_DIR=" + place + ") ";
    yavtest::RunOptions opts = options(args, "y\n");
    opts.env["CLAUDE_SECURESTORAGE_CONFIG_DIR"] = place;
    expectStatus(yavtest::runYav(opts), 1);
    checkFiles();
  }

  // `yav run <name>`: the live account runs on the live files; another one
  // gets its session, started from its profile or joined. An orphaned run's
  // yav is killed at once, or (on POSIX) its claude is started through a
  // launcher that exits at once, and its claude runs on until orphanStep
  // ends it: either way the session lasts while that claude runs.
  void startSession(bool orphaned = false) {
    std::string name = randomName();
    auto target = model_.resolve(name);
    bool live = target && model_.live == model_.profiles[*target].id && model_.ownerKnown;
    if (!target || live) {
      return expectStatus(run({"run", name, "exit", "0"}), target ? 0 : 1);
    }
    const SavedProfile& p = model_.profiles[*target];
    Model::Session& session = model_.sessions[*target];
    bool joined = !session.members.empty();
    // Its account runs in another folder, which yav next moved to it: the
    // run joins that one, whatever its own folder runs as now.
    std::string folder = *target;
    bool elsewhere = false;
    for (const auto& [other, s] : model_.sessions) {
      if (other != *target && !s.members.empty() && s.id == p.id) {
        folder = other;
        elsewhere = true;
      }
    }
    // Its folder runs as another account now, and its own is in none.
    if (!elsewhere && joined && session.id != p.id) {
      return expectStatus(run({"run", name, "exit", "0"}), 1);
    }
    joined = joined || elsewhere;
    Model::Session& into = model_.sessions[folder];
    if (!joined && emptyText(p.creds)) return expectStatus(run({"run", name, "exit", "0"}), 1);
    std::string tag = "r" + std::to_string(++runCount_);
    std::vector<std::string> args = {"run", name, "wait", tag};
    if (orphaned) args.insert(args.end(), {"refresh", tag});
    describe(args);
    noteHeld();
    recoverCutOff();
    yavtest::RunOptions opts = options(args);
    const bool launched = orphaned && !yavtest::kWindows && coin();
    // Found first; the rest of the search path (the Keychain's stand-in)
    // stays as it was.
    if (launched) opts.env["PATH"] = launcherDir() + ":" + opts.env["PATH"];
    opts.pid = std::make_shared<std::atomic<long>>(0);
    pids_[tag] = opts.pid;
    runs_[tag] = std::make_unique<yavtest::Background>(yavtest::yavPath(), opts);
    EXPECT_TRUE(claude_.started(tag)) << "the run did not start claude";
    if (!joined) into = {p.id, p.creds, {}, false};
    into.members.push_back(tag);
    if (launched) {
      last_ += "(through a launcher that exits at once)";
      // Its yav ends with the launcher and leaves the folder to the claude.
      expectStatus(runs_[tag]->wait(), 0);
      orphans_.insert(tag);
      launched_.insert(tag);
    } else if (orphaned) {
      last_ += "(and its yav is killed)";
      yavtest::killNow(pids_[tag]->load());
      orphans_.insert(tag);
    }
  }

  // A session whose yav was killed lasts while its claude runs: the
  // account stays in use, and its folder keeps the tokens. That claude
  // refreshes them before it ends, and the next command takes them home.
  void orphanStep() {
    auto member = randomMember(true);
    if (!member || randomInt(0, 1) == 0) return startSession(true);
    auto [name, tag] = *member;
    last_ = "(the claude of " + tag + ", whose yav was killed, refreshes and ends)";
    Model::Session& session = model_.sessions[name];
    std::string creds = session.creds;
    const bool fresh = creds == model_.newest[session.id];
    if (fresh) creds = model_.issue(session.id);
    claude_.refreshGives(tag, creds);
    claude_.release(tag);
    // Its output ends with the claude, which held it; a launched one holds
    // none, and is waited for by itself.
    runs_[tag]->wait();
    if (launched_.erase(tag) != 0) {
      EXPECT_TRUE(claude_.ended(tag)) << "the launched claude runs on";
    }
    // As the claude wrote them: split over two items where they are long.
    if (keychain_) creds = readTokens(sessionFolder(name)).value_or("(none)");
    if (fresh) model_.newest[session.id] = creds;
    session.creds = creds;
    orphans_.erase(tag);
    leave(name, tag);
    if (session.members.empty()) session.cutOff = true;
  }

  // The profile yav next says it chose, "" when it chose none.
  static std::string chosenIn(const std::string& out) {
    const std::string chose = "Chose \"";
    std::size_t at = out.find(chose);
    if (at == std::string::npos) return {};
    at += chose.size();
    return out.substr(at, out.find('"', at) - at);
  }

  // `yav next` on the live files: a switch, to the account with the most
  // room that yav names.
  void nextLive() {
    yavtest::RunResult r = run({"next"});
    std::string chose = chosenIn(r.out);
    if (chose.empty()) return;
    predictSwitch(chose, r);
  }

  // The move the status line starts when the live account's figure crosses
  // the threshold, run as it is, with every account's figures made up: a
  // switch to the account yav names, or none.
  void autoLive() {
    if (!model_.live || !model_.ownerKnown) return;
    const std::int64_t now = std::time(nullptr);
    std::string figures = "{";
    for (int id = 0; id < kAccounts; ++id) {
      const int used = id == *model_.live ? randomInt(95, 100) : randomInt(0, 100);
      if (id != *model_.live && randomInt(0, 3) == 0) continue;  // never seen
      if (figures.size() > 1) figures += ", ";
      figures += "\"uuid-" + std::to_string(person(id)) + ":org-" + std::to_string(id) +
                 "\": {\"fiveHour\": {\"used\": " + std::to_string(used) +
                 ", \"resetsAt\": " + std::to_string(now + 600 + 60 * id) + "}, \"seen\": 1}";
    }
    yavtest::writeFile(home_.at(".yavhome/usage.json"), figures + "}");
    expectStatus(run({"auto", "on"}), 0);
    const std::string id =
        "uuid-" + std::to_string(person(*model_.live)) + ":org-" + std::to_string(*model_.live);
    yavtest::RunResult r = run({"next", "--auto", id, "fiveHour"});
    std::string chose = chosenIn(r.out);
    if (chose.empty()) return;
    predictSwitch(chose, r);
  }

  // `yav next` inside a session (`! yav next` in its Claude Code): its
  // folder moves to an idle account, and the account it leaves goes home
  // through the gate of a session's end; the live files stay as they are.
  void nextInSession() {
    auto member = randomMember();
    if (!member) return;
    const std::string folder = member->first;
    describe({"next"});
    last_ += "(inside the session of " + folder + ")";
    noteHeld();
    recoverCutOff();
    yavtest::RunOptions opts = options({"next"});
    opts.env["CLAUDE_CONFIG_DIR"] = sessionFolder(folder);
    // The session's live place was noted where it started; a relative one
    // must still lead there from any folder.
    if (layout_.relative) opts.cwd = claude_.binDir();
    yavtest::RunResult r = yavtest::runYav(opts);
    if (r.out.find("This session moved from \"") == std::string::npos) return;
    expectStatus(r, 0);
    const std::string chose = chosenIn(r.out);
    auto target = model_.profiles.find(chose);
    if (target == model_.profiles.end()) {
      ADD_FAILURE() << "moved to " << chose << ", which is no profile\n" << r.out;
      return;
    }
    Model::Session& session = model_.sessions[folder];
    EXPECT_NE(target->second.id, session.id) << "moved to its own account";
    EXPECT_FALSE(model_.inSession(chose)) << chose << " is in another session";
    EXPECT_FALSE(model_.live && model_.ownerKnown && *model_.live == target->second.id)
        << "moved to the live account " << chose;
    const std::string& c = session.creds;
    auto found = model_.findByUUID(session.id);
    if (found && !emptyText(c) && model_.profiles[*found].creds != c && !yavHolds(c)) {
      model_.profiles[*found].creds = c;
    }
    session.id = target->second.id;
    session.creds = target->second.creds;
    // The Claude Code of the session reads its folder as the new account.
    if (judged()) {
      yavtest::RunResult c = realClaude({"auth", "status", "--json"}, sessionFolder(folder));
      EXPECT_EQ(namedIn(c).email, email(session.id))
          << "claude auth status in the moved session: " << c.out << c.err;
    }
  }

  // Claude Code in a session refreshes the tokens in its folder.
  void refreshSession() {
    auto member = randomMember();
    if (!member) return;
    Model::Session& session = model_.sessions[member->first];
    last_ = "(refresh in the session of " + member->first + ")";
    if (session.creds != model_.newest[session.id]) return;
    session.creds = writeIssued(sessionFolder(member->first), session.id);
  }

  // Claude Code ends; the last run out of a session takes its tokens home.
  void endRun() {
    auto member = randomMember();
    if (!member) return;
    auto [name, tag] = *member;
    last_ = "(end " + tag + " in the session of " + name + ")";
    noteHeld();
    claude_.release(tag);
    const yavtest::RunResult& r = runs_[tag]->wait();
    expectStatus(r, 0);
    leave(name, tag);
    Model::Session& session = model_.sessions[name];
    if (session.members.empty()) retire(session);
  }

  // yav is killed while Claude Code runs; the next command finds the tokens.
  void killRun() {
    auto member = randomMember();
    if (!member) return;
    auto [name, tag] = *member;
    last_ = "(kill " + tag + " in the session of " + name + ")";
    yavtest::killNow(pids_[tag]->load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Claude Code goes on without it, and ends on its own.
    claude_.release(tag);
    runs_[tag]->wait();
    leave(name, tag);
    Model::Session& session = model_.sessions[name];
    if (session.members.empty()) session.cutOff = true;
  }

  // A link planted where an idle session keeps its tokens, to the live
  // ones: no command may take the live tokens for the session's through
  // it, and the session's start refuses. The link goes again at the end.
  void plantSessionLink() {
    if (yavtest::kWindows || model_.profiles.empty()) return;
    auto it = model_.profiles.begin();
    std::advance(it, std::uniform_int_distribution<int>(
                         0, static_cast<int>(model_.profiles.size()) - 1)(folderRng_));
    const std::string name = it->first;
    if (model_.inSession(name) || model_.sessions[name].cutOff) return;
    const std::string link = sessionFolder(name) + "/.credentials.json";
    if (yavtest::fileExists(link)) return;
    yavtest::makeDirs(sessionFolder(name));
    std::error_code ec;
    std::filesystem::create_symlink(credsPath(), link, ec);
    if (ec) return;
    before_ += "(" + link + " links to the live tokens) ";
    expectStatus(run({"ls"}), 0);
    checkFiles();
    bool live = model_.live == it->second.id && model_.ownerKnown;
    expectStatus(run({"run", name, "exit", "0"}), live ? 0 : 1);
    checkFiles();
    std::filesystem::remove(link, ec);
  }

  void expectStatus(const yavtest::RunResult& r, int want) {
    EXPECT_EQ(r.status, want) << lastCommand() << "\nout: " << r.out << "\nerr: " << r.err;
  }

  // The account whose tokens creds are; -1 for text that is no login.
  static int ownerOf(const std::string& unit) {
    const std::string creds = yav::claude::splitKeychainLogin(unit).item;
    std::size_t at = creds.find("\"test-refresh-acc");
    if (at == std::string::npos) return -1;
    return std::atoi(creds.c_str() + at + std::strlen("\"test-refresh-acc"));
  }

  // Tokens by whose and which they are, never by their text.
  static std::string whose(const std::string& unit) {
    const std::string creds = yav::claude::splitKeychainLogin(unit).item;
    int id = ownerOf(creds);
    std::size_t at = creds.find("-g", creds.find("\"test-refresh-acc"));
    if (id < 0 || at == std::string::npos) {
      return emptyText(creds) ? "no text" : "text that is no login";
    }
    int gen = std::atoi(creds.c_str() + at + 2);
    std::string text = "tokens of " + email(id) + ", generation " + std::to_string(gen);
    return creds == credentials(id, gen) ? text : text + ", other bytes";
  }
  static void expectSameTokens(const std::string& got, const std::string& want,
                               const std::string& where) {
    EXPECT_TRUE(got == want) << where << " holds " << whose(got) << ", not " << whose(want);
  }

  static bool emptyText(const std::string& creds) {
    return creds.find_first_not_of(" \t\r\n") == std::string::npos;
  }
  // Whether the live credentials are a login Claude Code can refresh.
  bool liveIsLogin() const {
    return model_.live && model_.liveCreds == model_.newest.at(*model_.live);
  }

  // Whether the live credentials are a login as this test writes them all,
  // rather than text the person damaged.
  bool liveIsWhole() const {
    const std::string c = yav::claude::splitKeychainLogin(model_.liveCreds).item;
    return c.starts_with("{\"claudeAiOauth\":{") && c.ends_with("}}");
  }

  // The person breaks the credentials file: yav must never let that text
  // replace good tokens without keeping them.
  void damageCredentials() {
    if (!model_.live) return;
    const std::string texts[] = {"", "not json", model_.liveCreds.substr(0, 60), "null"};
    std::string text = texts[randomInt(0, 3)];
    before_ += "(damage credentials) ";
    int id = *model_.live;
    // Tokens only the live file held are gone by the person's hand, not yav's.
    if (!model_.anyProfileHolds(model_.newest[id])) model_.tracked.erase(id);
    spoilLive(text);
    // Backups of the overflow item stay where the person's hand did not go.
    model_.liveCreds = keychain_ ? readTokens("").value_or("") : text;
  }

  // The config loses the account beside the live tokens: deleted (a common
  // reset step), or its account member taken out.
  void loseAccount() {
    if (!model_.live) return;
    before_ += "(lose account) ";
    // Without .config.json Claude Code reads .claude.json, which may name
    // another account; the person who deletes one knows of both.
    if (coin() && decoy_.empty()) {
      yavtest::removeAll(configPath());
      configLink_.clear();
      oldConfig_ = false;
      membersGone_ = true;
      originalMembers_ = otherMembers("{}");
    } else {
      yavtest::writeFile(configPath(), withoutAccount());
    }
    model_.ownerKnown = false;
    misnamed_.reset();
  }

  // Links are where the system can make them (not under Wine).
  void linkLiveFiles() {
    before_ += "(link files) ";
    yavtest::makeDirs(home_.at("dotfiles"));
    for (auto [path, link] : {std::pair{credsPath(), &credsLink_}, {configPath(), &configLink_}}) {
      if (!link->empty() || !yavtest::fileExists(path)) continue;
      // The Keychain holds no file to link.
      if (keychain_ && path == credsPath()) continue;
      std::string target = home_.at("dotfiles/file" + std::to_string(++moved_));
      std::filesystem::rename(path, target);
      if (!yavtest::makeLink(path, target)) {
        std::filesystem::rename(target, path);
        return;
      }
      *link = target;
    }
  }

  // Claude Code rewrites its credentials file with fresh tokens.
  void refresh() {
    last_ = "(refresh)";
    if (!liveIsLogin()) return;
    model_.liveCreds = writeIssued("", *model_.live);
    // Claude Code asks for the account's profile too, and puts it in the
    // config.
    if (misnamed_) {
      writeConfigNaming(*model_.live);
      misnamed_.reset();
    }
  }

  // The save-back before a switch; false when the live account has no
  // profile. Empty credentials hold nothing to save, and tokens whose owner
  // yav cannot tell are kept apart, in no profile.
  bool syncLiveBack() {
    if (!model_.live || emptyText(model_.liveCreds) || !model_.ownerKnown) return true;
    auto found = model_.findByUUID(*model_.live);
    if (found && model_.profiles[*found].creds == model_.liveCreds) return true;
    if (yavHolds(model_.liveCreds)) return true;
    if (!found) return false;
    model_.profiles[*found] = {*model_.live, model_.liveCreds};
    return true;
  }

  void predictSwitch(const std::string& input, const yavtest::RunResult& r) {
    auto target = model_.resolve(input);
    if (!target || model_.inSession(*target)) return expectStatus(r, 1);
    if (!syncLiveBack()) return expectStatus(r, 1);
    expectStatus(r, 0);
    const SavedProfile& p = model_.profiles[*target];
    model_.live = p.id;
    model_.liveCreds = p.creds;
    model_.ownerKnown = true;
    if (membersGone_) {
      // yav's config holds the account alone now.
      originalMembers_ = otherMembers("{}");
    }
  }

  void switchTo() {
    std::string name = randomName();
    int how = randomInt(0, 1);
    yavtest::RunResult r = how == 0 ? run({name}) : run({"use", name});
    predictSwitch(name, r);
  }

  void menu() {
    int n = randomInt(-1, static_cast<int>(model_.profiles.size()) + 1);
    std::string answer = n == -1 ? "" : std::to_string(n);
    yavtest::RunResult r = run({}, answer + "\n");
    if (model_.profiles.empty() || answer.empty()) return expectStatus(r, 0);
    if (n < 1 || n > static_cast<int>(model_.profiles.size())) return expectStatus(r, 1);
    auto it = model_.profiles.begin();
    std::advance(it, n - 1);
    predictSwitch(it->first, r);
  }

  void add() {
    std::string given = coin() ? kCustomNames[static_cast<std::size_t>(randomInt(0, 3))] : "";
    yavtest::RunResult r = given.empty() ? run({"add"}) : run({"add", given});
    if (!model_.live || !model_.ownerKnown || emptyText(model_.liveCreds)) {
      return expectStatus(r, 1);
    }
    int id = *model_.live;
    std::string name = given.empty() ? email(id) : given;
    auto found = model_.findByUUID(id);
    if (found && *found != name) return expectStatus(r, 1);
    if (!found && model_.profiles.count(name)) return expectStatus(r, 1);
    expectStatus(r, 0);
    // Bytes another profile holds are no news for this one.
    if (found && model_.profiles[name].creds != model_.liveCreds && yavHolds(model_.liveCreds)) {
      return;
    }
    model_.profiles[name] = {id, model_.liveCreds};
  }

  // The save of the live account around a login; false when refused.
  bool saveLive() {
    if (!model_.ownerKnown || emptyText(model_.liveCreds)) return true;
    int id = *model_.live;
    auto found = model_.findByUUID(id);
    std::string name = found ? *found : email(id);
    if (found && model_.profiles[name].creds == model_.liveCreds) return true;
    // Bytes held already lose nothing, whatever name they would need.
    if (yavHolds(model_.liveCreds)) return true;
    if (!found && model_.profiles.count(name)) return false;
    model_.profiles[name] = {id, model_.liveCreds};
    return true;
  }

  void login() {
    // The fake `claude auth login` writes into the folder yav gives it,
    // and yav puts the login into the live files as a switch does, in
    // every layout.
    int next = randomInt(0, kAccounts - 1);
    auto saved = model_.findByUUID(next);
    bool held = saved && model_.inSession(*saved);
    // yav can only refuse a login to an account in a session when the
    // address tells it which account the browser will log in to.
    bool withEmail = held || coin();
    // An address tells the person, not the organization: a session of the
    // same address in the other organization is refused too.
    for (int other = 0; other < kAccounts && withEmail; ++other) {
      auto same = model_.findByUUID(other);
      held = held || (person(other) == person(next) && same && model_.inSession(*same));
    }
    // Fresh tokens for the account the browser logs in to.
    std::string fresh = model_.text(next, model_.gen[next] + 1);
    claude_.loginGives(fresh, configWith(next));
    yavtest::RunResult r = withEmail ? run({"login", email(next)}) : run({"login"});
    if (held) return expectStatus(r, 1);
    if (model_.live && !saveLive()) return expectStatus(r, 1);
    model_.issue(next);
    model_.live = next;
    model_.liveCreds = keychain_ ? readTokens("").value_or("(none)") : fresh;
    model_.newest[next] = model_.liveCreds;
    model_.ownerKnown = true;
    misnamed_.reset();
    // Only the account of the live config changes, as in a switch.
    if (membersGone_) originalMembers_ = otherMembers("{}");
    expectStatus(r, saveLive() ? 0 : 1);
  }

  void logout() {
    bool yes = coin();
    yavtest::RunResult r = run({"logout"}, yes ? "y\n" : "n\n");
    if (!model_.live || !model_.ownerKnown) return expectStatus(r, 1);
    if (auto found = model_.findByUUID(*model_.live); found && model_.inSession(*found)) {
      return expectStatus(r, 1);
    }
    expectStatus(r, 0);
    if (!yes) return;
    // The real Claude Code's logout saves the config with members of its own.
    if (judged()) rebaseline();
    int id = *model_.live;
    if (auto found = model_.findByUUID(id)) model_.profiles.erase(*found);
    // Claude Code's logout deletes a linked credentials file's link itself.
    credsLink_.clear();
    model_.live.reset();
    model_.liveCreds.clear();
    misnamed_.reset();
    // Logging out may revoke the tokens: the user chose to give them up.
    model_.tracked.erase(id);
  }

  void remove() {
    std::string name = randomName();
    bool yes = coin();
    yavtest::RunResult r = run({"rm", name}, yes ? "y\n" : "\n");
    auto target = model_.resolve(name);
    if (!target || model_.inSession(*target)) return expectStatus(r, 1);
    expectStatus(r, 0);
    if (!yes) return;
    int id = model_.profiles[*target].id;
    model_.profiles.erase(*target);
    model_.forgetIfGone(id);
  }

  // The config's members but the account, as the person's editor leaves
  // them.
  std::string withoutAccount() const {
    std::string config =
        yavtest::fileExists(configPath()) ? withoutMark(yavtest::readFile(configPath())) : "{}";
    auto [obj, err] = yav::json::decodeObject(config);
    std::string text = "{";
    for (const auto& [name, raw] : obj) {
      if (name == "oauthAccount") continue;
      if (text.size() > 1) text += ", ";
      text += yav::json::encodeString(name) + ": " + raw;
    }
    return text + "}";
  }

  std::vector<std::string> lockPaths() const {
    return {home_.at(claudeRel() + "/.oauth_refresh.lock"), home_.at(claudeRel() + ".lock"),
            home_.at(claudeRel() + "/.storage-write.lock"), configPath() + ".lock"};
  }

  void plantAbandonedLock() {
    before_ += "(abandoned lock) ";
    std::string path = lockPaths()[static_cast<std::size_t>(randomInt(0, 3))];
    yavtest::makeDirs(path);
    yavtest::backdate(path, 120);
  }

  // yav never leaves a lock of its own: any lock folder there is one that
  // was planted, old, and untouched by a command that took no locks.
  void checkLocks() {
    for (const std::string& path : lockPaths()) {
      std::error_code ec;
      auto stamp = std::filesystem::last_write_time(std::filesystem::path(path), ec);
      if (ec) continue;
      auto age = std::filesystem::file_time_type::clock::now() - stamp;
      EXPECT_GT(age, std::chrono::seconds(100)) << "yav left the lock " << path;
    }
  }

  static std::string laidOut(const std::string& raw) {
    auto [laid, err] = yav::json::layout(raw, 1);
    return err ? "invalid: " + raw : laid;
  }

  // The config's members other than the account, each laid out the same way,
  // so that only a change of a token shows.
  static std::string otherMembers(const std::string& config) {
    auto [obj, err] = yav::json::decodeObject(withoutMark(config));
    if (err) return "undecodable: " + err.message();
    std::string all;
    for (const auto& [name, raw] : obj) {
      if (name == "oauthAccount") continue;
      auto [laid, lerr] = yav::json::layout(raw, 1);
      all += name + "=" + (lerr ? raw : laid) + "\n";
    }
    return all;
  }

  // The live login's folder ("") and the session folders.
  std::vector<std::string> keychainFolders() const {
    std::vector<std::string> folders = {""};
    for (const auto& [name, session] : model_.sessions) folders.push_back(sessionFolder(name));
    return folders;
  }

  void checkFiles() {
    checkLocks();
    // The profiles on disk are the model's, byte for byte, and each one's two
    // files belong to the same account.
    std::string profilesDir = home_.at(".yavhome/profiles");
    for (const auto& [name, p] : model_.profiles) {
      std::string dir = profilesDir + "/" + name;
      expectSameTokens(yavtest::readFile(dir + "/credentials.json"), p.creds, "profile " + name);
      // The account text travels as Claude Code's config holds it: laid out
      // anew once yav has rewritten that file, with the same tokens.
      EXPECT_EQ(laidOut(yavtest::readFile(dir + "/account.json")), laidOut(accountText(p.id)))
          << "profile " << name;
    }
    for (const std::string& name : listDir(profilesDir)) {
      EXPECT_TRUE(model_.profiles.count(name)) << "unexpected profile " << name;
    }

    // The live login.
    std::optional<std::string> live = readTokens("");
    EXPECT_EQ(live.has_value(), model_.live.has_value());
    std::string config = yavtest::fileExists(configPath()) ? yavtest::readFile(configPath()) : "{}";
    if (model_.live) {
      expectSameTokens(live.value_or("(none)"), model_.liveCreds, "the live credentials");
    }
    // Where the Keychain holds the tokens, a file beside the item would hold
    // tokens nobody reads; Claude Code reads its login whole.
    if (keychain_) {
      for (const std::string& folder : keychainFolders()) {
        const yavtest::ClaudeNames names = yavtest::claudeNames(claudeEnv(folder));
        std::optional<std::string> item = keychain_->get(names.service, names.account);
        const std::string file = names.plaintextFile();
        EXPECT_FALSE(item && !emptyText(*item) && yavtest::fileExists(file) &&
                     !std::filesystem::is_symlink(file))
            << "a plaintext file beside the Keychain item of " << names.service;
        yavtest::ClaudeLogin seen = keychain_->readAsClaude(claudeEnv(folder));
        EXPECT_FALSE(seen.partial) << "Claude Code would read part of the login of "
                                   << names.service << ": its overflow item is not the one";
        // Beside a main item that names an overflow item, a backup that
        // does not open with its key is another login's sections, for Claude
        // Code to put back in the Keychain once that item is missing.
        if (std::optional<std::string> key = item ? yavtest::overflowKeyOf(*item) : std::nullopt) {
          for (const std::string& backup : names.backupFiles()) {
            EXPECT_TRUE(yavtest::openOverflow(*key, yavtest::readFile(backup)))
                << backup << " is no backup of the overflow item " << names.service << " names";
          }
        }
      }
    }
    if (model_.live && model_.ownerKnown) {
      bool named = config.find("\"org-" + std::to_string(*model_.live) + "\"") != std::string::npos;
      // Until a command of yav's puts the tokens' own account back.
      if (misnamed_ && !named) {
        named = config.find("\"org-" + std::to_string(*misnamed_) + "\"") != std::string::npos;
      } else {
        misnamed_.reset();
      }
      EXPECT_TRUE(named) << "the config does not name " << email(*model_.live);
    }
    EXPECT_EQ(otherMembers(config), originalMembers_) << "the config lost or changed a member";
    // yav never makes a .config.json, and leaves alone the .claude.json that
    // Claude Code does not read while there is one.
    if (!oldConfig_) {
      EXPECT_FALSE(yavtest::fileExists(oldConfigPath())) << "yav made " << oldConfigPath();
    } else {
      EXPECT_EQ(yavtest::fileExists(mainConfigPath()), !decoy_.empty())
          << mainConfigPath() << " came or went";
      if (!decoy_.empty()) {
        EXPECT_EQ(yavtest::readFile(mainConfigPath()), decoy_)
            << "yav changed " << mainConfigPath();
      }
    }
    // A link stays a link, leading where it did.
    if (!credsLink_.empty() && model_.live) {
      EXPECT_EQ(yavtest::linkText(credsPath()), credsLink_);
    }
    if (!configLink_.empty()) {
      EXPECT_EQ(yavtest::linkText(configPath()), configLink_);
    }

    // The invariant itself, read from disk: every account whose tokens the
    // user has not given up has its newest tokens live, in a profile, or in
    // a copy yav kept and named.
    std::vector<std::string> held = yavHolds();  // what each place holds
    if (live) held.push_back(*live);
    // A session folder holds tokens while its session runs, or until the
    // next command after its yav was killed; and no account may be
    // refreshable in two places at once.
    std::map<int, int> refreshable;
    // Live tokens beside no account (the person took it out) have no owner
    // yav could know of.
    if (live && model_.ownerKnown) ++refreshable[ownerOf(*live)];
    for (const auto& [name, session] : model_.sessions) {
      bool holds = !session.members.empty() || session.cutOff;
      std::optional<std::string> tokens = readTokens(sessionFolder(name));
      EXPECT_EQ(tokens.has_value(), holds) << "session " << name;
      if (!tokens) continue;
      expectSameTokens(*tokens, session.creds, "session " + name);
      held.push_back(*tokens);
      ++refreshable[ownerOf(*tokens)];
    }
    for (const auto& [id, count] : refreshable) {
      if (id >= 0) {
        EXPECT_LE(count, 1) << email(id) << " is refreshable in " << count << " places";
      }
    }
    for (int id : model_.tracked) {
      const std::string& want = model_.newest[id];
      bool kept = false;
      for (const std::string& text : held) kept = kept || text == want;
      EXPECT_TRUE(kept) << "the newest tokens of " << email(id) << " are lost";
    }
  }
};

}  // namespace

std::string Layout::describe() const {
  std::string text = configDir.empty() ? "~/.claude"
                     : relative        ? "CLAUDE_CONFIG_DIR relative to the home"
                                       : "CLAUDE_CONFIG_DIR";
  text += oldConfig ? ", .config.json" : ", .claude.json";
  if (decoy) text += " beside a .claude.json of another account";
  if (bom) text += ", a byte order mark";
  if (linked) text += ", linked files";
  return text;
}

void runModel(const ModelOptions& options, const std::vector<std::uint64_t>& seeds, int steps) {
  for (std::uint64_t seed : seeds) {
    std::string where = "seed " + std::to_string(seed) + " (" + options.layout.describe() + ")";
    ModelRun run(seed, options);
    if (::testing::Test::HasFailure()) FAIL() << where << ", at the start";
    for (int i = 0; i < steps; ++i) {
      run.step(i);
      if (::testing::Test::HasFailure()) {
        FAIL() << where << ", step " << i << ": " << run.lastCommand();
      }
    }
  }
}

}  // namespace yavtest
