#include "claude/paths.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"
#include "claude/backend.hpp"
#include "claude/config_file.hpp"

namespace yav::claude {

namespace {

constexpr const char* kCredentialsFile = ".credentials.json";

// Where Claude Code's secure storage is: the text its Keychain item is
// named after ("" for none) and the folder of its plaintext file and that
// file's write lock.
struct Storage {
  std::string hashed;
  std::string folder;
};

Paths pathsOf(const std::string& folder, const std::string& usualConfig, const Storage& storage) {
  Paths paths{fs::join({storage.folder, kCredentialsFile}), {}, {}, {}, folder};
  if (!keychainProgram().empty()) {
    paths.keychain = {
        keychainService(storage.hashed, !env::get("CLAUDE_CODE_CUSTOM_OAUTH_URL").empty()),
        keychainAccount(detail::keychainAccount())};
  }
  chooseConfig(paths, folder, usualConfig);
  const std::string credmanAccount = detail::credmanAccount();
  if (!credmanAccount.empty()) {
    paths.credman = credmanItem(
        keychainService(storage.hashed, !env::get("CLAUDE_CODE_CUSTOM_OAUTH_URL").empty()),
        credmanAccount);
  }
  return paths;
}

std::string olderConfigIn(const std::string& folder) {
  return fs::join({folder, ".config.json"});
}

}  // namespace

std::string keychainService(std::string_view hashed, bool customOAuth) {
  std::string service =
      customOAuth ? "Claude Code-custom-oauth-credentials" : "Claude Code-credentials";
  if (!hashed.empty()) service += "-" + sha256::hex(text::toNFC(hashed)).substr(0, 8);
  return service;
}

std::string keychainAccount(std::string_view loginName) {
  // Claude Code's own rule: anything but these characters, a blank or an @
  // say, files the item under its stand-in name instead.
  auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  };
  if (loginName.empty() || !std::all_of(loginName.begin(), loginName.end(), plain)) {
    return "claude-code-user";
  }
  return std::string(loginName);
}

bool credmanForced() {
  std::string forced =
      text::toLower(text::trimSpace(env::get("CLAUDE_CODE_FORCE_WINDOWS_CREDMAN")));
  return forced == "1" || forced == "true" || forced == "yes" || forced == "on";
}

std::optional<bool> credmanOn(const std::string& config) {
  if (credmanForced()) return true;
  // Once a run for each config: a config held open by another program is
  // not waited for here, where every read of the tokens asks, but left to
  // the read of the config that follows.
  static std::map<std::string, bool> known;
  if (auto it = known.find(config); it != known.end()) return it->second;
  const fs::Impatient now;
  // The config can run to gigabytes, past what yav reads at all; most hold
  // no word of the feature, and are not parsed for it.
  auto [bytes, err] = fs::readFileBytes(config, kMaxConfigSize);
  if (isNotExist(err)) return known[config] = false;
  if (err) return std::nullopt;
  if (bytes.view().find("\"tengu_windows_credman\"") == std::string_view::npos) {
    return known[config] = false;
  }
  const json::ObjectView features =
      json::objectOf(json::memberOf(json::objectOf(bytes.view()), "cachedGrowthBookFeatures"));
  return known[config] = json::memberOf(features, "tengu_windows_credman") == "true";
}

credman::Item credmanItem(const std::string& service, const std::string& account) {
  return {service + "/" + account, account};
}

std::vector<lock::Folder> lockFolders(const Paths& paths) {
  using std::chrono::seconds;
  const std::string& folder = paths.folder;
  // The ages are Claude Code's own: it refreshes the stamp of a lock it
  // holds well within them, so an older stamp means its holder is gone.
  // Writes of the tokens are locked where the tokens are kept.
  return {
      {fs::join({folder, ".oauth_refresh.lock"}), seconds(60)},
      {folder + ".lock", seconds(60)},
      {fs::join({fs::dir(paths.credentials), ".storage-write.lock"}), seconds(15)},
      {paths.config + ".lock", seconds(10)},
  };
}

const std::string& keychainProgram() {
  static const std::string program = detail::keychainProgram();
  return program;
}

void chooseConfig(Paths& paths, const std::string& folder, const std::string& usual) {
  paths.config = usual;
  paths.passedOverConfig.clear();
  // Seen of Claude Code: an empty older file gives way to a usual one, and a
  // folder or a dangling link by that name counts as no file at all.
  std::string older = olderConfigIn(folder);
  std::optional<std::uint64_t> size = fs::fileSize(older);
  if (!size) return;
  bool usualThere = fs::exists(usual);
  if (*size == 0 && usualThere) return;
  paths.config = older;
  if (usualThere) paths.passedOverConfig = usual;
}

bool usesOlderConfig(const Paths& paths) {
  return paths.config == olderConfigIn(paths.folder);
}

Paths pathsIn(const std::string& folder) {
  return pathsOf(folder, fs::join({folder, ".claude.json"}), {folder, folder});
}

Result<Paths> defaultPaths() {
  // Claude Code moves both files into this folder when the variable is set,
  // the config file included, so we must follow it to touch the live login.
  return pathsFor(env::get("CLAUDE_CONFIG_DIR"));
}

Result<Paths> plainPaths() {
  auto [home, err] = env::homeDir();
  if (err) return {{}, err};
  const std::string folder = fs::join({home, ".claude"});
  return {pathsOf(folder, fs::join({home, ".claude.json"}), {"", folder}), {}};
}

Result<Paths> pathsFor(const std::string& dir) {
  // Seen of Claude Code on every system: this variable, defined, takes the
  // tokens (and on a Mac the Keychain item's name) away from the claude
  // folder; defined but empty, it means the default folder's.
  const std::optional<std::string> secure = env::lookup("CLAUDE_SECURESTORAGE_CONFIG_DIR");
  std::string home;
  if (dir.empty() || (secure && secure->empty())) {
    auto [h, err] = env::homeDir();
    if (err) return {{}, err};
    home = std::move(h);
  }
  const std::string defaultFolder = home.empty() ? std::string() : fs::join({home, ".claude"});
  const std::string folder = dir.empty() ? defaultFolder : dir;
  Storage storage{dir, folder};
  if (secure) {
    storage = {*secure, secure->empty() ? defaultFolder : text::toNFC(*secure)};
  }
  // Without the variable the usual config sits beside the folder, not in it.
  const std::string usual =
      dir.empty() ? fs::join({home, ".claude.json"}) : fs::join({dir, ".claude.json"});
  return {pathsOf(folder, usual, storage), {}};
}

}  // namespace yav::claude
