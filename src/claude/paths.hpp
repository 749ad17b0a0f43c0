#pragma once

#include <string>

#include "base/error.hpp"
#include "keychain/keychain.hpp"

namespace yav::claude {

// Where Claude Code keeps its login.
struct Paths {
  // The credentials file. Where the Keychain holds the tokens, this is still
  // where they would be, and yav's notes on the login sit beside it.
  std::string Credentials;
  // The config Claude Code reads and writes; its lock folder is this path
  // with ".lock" added.
  std::string Config;
  // The usual config where Claude Code passes it over for the one in its
  // folder's older layout; "" unless both are there.
  std::string PassedOverConfig = {};
  // The Keychain item that holds the tokens; an empty service when the file
  // does.
  keychain::Item Keychain = {};
};

// <CLAUDE_CONFIG_DIR>/.credentials.json and <CLAUDE_CONFIG_DIR>/.claude.json
// when that variable is set, else <home>/.claude/.credentials.json and
// <home>/.claude.json. Either way the config is <claude folder>/.config.json
// instead wherever Claude Code would take that one (see ChooseConfig).
Result<Paths> DefaultPaths();

// Claude Code's login with CLAUDE_CONFIG_DIR set to folder.
Paths PathsIn(const std::string& folder);

// The config Claude Code uses beside the claude folder: the usual one, or
// <folder>/.config.json, the file of its older layout, which it keeps
// reading and writing wherever that is a file with something in it, or a
// file at all while the usual one is missing. Sets Config and
// PassedOverConfig.
void ChooseConfig(Paths& paths, const std::string& folder, const std::string& usual);

// Whether the config of paths is the older layout's .config.json, which
// Claude Code uses only while it is there, so that yav must never make one.
bool UsesOlderConfig(const Paths& paths);

// The Keychain item Claude Code keeps its tokens in: "Claude
// Code-credentials", and for a CLAUDE_CONFIG_DIR the same with "-" and the
// first eight hex digits of the SHA-256 of the folder's name added.
std::string KeychainService(const std::string& configDir);

// The `security` program, where this system keeps Claude Code's tokens in
// the Keychain; empty where they are kept in a file.
const std::string& KeychainProgram();

}  // namespace yav::claude
