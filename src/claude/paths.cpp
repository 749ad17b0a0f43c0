#include "claude/paths.hpp"

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/sha256.hpp"
#include "claude/backend.hpp"

namespace yav::claude {

namespace {

keychain::Item keychainItem(const std::string& configDir) {
  if (KeychainProgram().empty()) return {};
  return {KeychainService(configDir), detail::keychainAccount()};
}

std::string olderConfigIn(const std::string& folder) {
  return fs::join({folder, ".config.json"});
}

}  // namespace

std::string KeychainService(const std::string& configDir) {
  std::string service = "Claude Code-credentials";
  if (!configDir.empty()) service += "-" + sha256::hex(configDir).substr(0, 8);
  return service;
}

const std::string& KeychainProgram() {
  static const std::string program = detail::keychainProgram();
  return program;
}

void ChooseConfig(Paths& paths, const std::string& folder, const std::string& usual) {
  paths.Config = usual;
  paths.PassedOverConfig.clear();
  // Seen of Claude Code: an empty older file gives way to a usual one, and a
  // folder or a dangling link by that name counts as no file at all.
  std::string older = olderConfigIn(folder);
  std::optional<std::uint64_t> size = fs::fileSize(older);
  if (!size) return;
  bool usualThere = fs::exists(usual);
  if (*size == 0 && usualThere) return;
  paths.Config = older;
  if (usualThere) paths.PassedOverConfig = usual;
}

bool UsesOlderConfig(const Paths& paths) {
  return paths.Config == olderConfigIn(fs::dir(paths.Credentials));
}

Paths PathsIn(const std::string& folder) {
  Paths paths{fs::join({folder, ".credentials.json"}), {}, {}, keychainItem(folder)};
  ChooseConfig(paths, folder, fs::join({folder, ".claude.json"}));
  return paths;
}

Result<Paths> DefaultPaths() {
  // Claude Code moves both files into this folder when the variable is set,
  // the config file included, so we must follow it to touch the live login.
  std::string dir = env::get("CLAUDE_CONFIG_DIR");
  if (!dir.empty()) return {PathsIn(dir), {}};
  auto [home, err] = env::homeDir();
  if (err) return {{}, err};
  // Without the variable the usual config sits beside the folder, not in it.
  const std::string folder = fs::join({home, ".claude"});
  Paths paths{fs::join({folder, ".credentials.json"}), {}, {}, keychainItem("")};
  ChooseConfig(paths, folder, fs::join({home, ".claude.json"}));
  return {std::move(paths), {}};
}

}  // namespace yav::claude
