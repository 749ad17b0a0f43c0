#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "credman/credman.hpp"
#include "keychain/keychain.hpp"
#include "lock/lock.hpp"

namespace yav::claude {

// Where Claude Code keeps its login.
struct Paths {
  // The credentials file, in the folder of Claude Code's secure storage
  // (the claude folder unless CLAUDE_SECURESTORAGE_CONFIG_DIR names another).
  // Where the Keychain holds the tokens, this is Claude Code's plaintext
  // fallback, read only while the Keychain holds no login; yav's notes on
  // the login sit beside it either way.
  std::string credentials;
  // The config Claude Code reads and writes; its lock folder is this path
  // with ".lock" added.
  std::string config;
  // The usual config where Claude Code passes it over for the one in its
  // folder's older layout; "" unless both are there.
  std::string passedOverConfig = {};
  // The Keychain item that holds the tokens; an empty service when the file
  // does.
  keychain::Item keychain = {};
  // The claude folder: its refresh locks and settings are there.
  std::string folder = {};
  // The Credential Manager item that holds the tokens on Windows, where
  // Claude Code keeps them there once its storage is on (see credmanOn; the
  // config is read for it only when the tokens are, under the same locks);
  // an empty target elsewhere. Like the Keychain, it leaves credentials as
  // the plaintext file Claude Code reads while no item holds a login.
  credman::Item credman = {};
};

// <CLAUDE_CONFIG_DIR>/.credentials.json and <CLAUDE_CONFIG_DIR>/.claude.json
// when that variable is set, else <home>/.claude/.credentials.json and
// <home>/.claude.json. Either way the config is <claude folder>/.config.json
// instead wherever Claude Code would take that one (see chooseConfig), and
// the tokens follow CLAUDE_SECURESTORAGE_CONFIG_DIR where that is defined.
Result<Paths> defaultPaths();
// The same with CLAUDE_CONFIG_DIR taken to be dir ("" for unset).
Result<Paths> pathsFor(const std::string& dir);

// Claude Code's login as it is with neither CLAUDE_CONFIG_DIR nor
// CLAUDE_SECURESTORAGE_CONFIG_DIR: where a Claude Code started plainly
// looks, whatever this terminal's variables say.
Result<Paths> plainPaths();

// Claude Code's login with CLAUDE_CONFIG_DIR set to folder and
// CLAUDE_SECURESTORAGE_CONFIG_DIR unset, as yav starts it in a session.
Paths pathsIn(const std::string& folder);

// The config Claude Code uses beside the claude folder: the usual one, or
// <folder>/.config.json, the file of its older layout, which it keeps
// reading and writing wherever that is a file with something in it, or a
// file at all while the usual one is missing. Sets Config and
// passedOverConfig.
void chooseConfig(Paths& paths, const std::string& folder, const std::string& usual);

// Whether the config of paths is the older layout's .config.json, which
// Claude Code uses only while it is there, so that yav must never make one.
bool usesOlderConfig(const Paths& paths);

// The Keychain item Claude Code keeps its tokens in: "Claude
// Code-credentials" ("Claude Code-custom-oauth-credentials" for a custom
// OAuth server), and for a folder named by text the same with "-" and the
// first eight hex digits of the SHA-256 of that text in NFC added. The text
// is hashed as it is written, never resolved: a trailing slash counts.
std::string keychainService(std::string_view hashed, bool customOAuth = false);

// The Keychain account Claude Code files its item under: the login name,
// unless it is not one of the plain names Claude Code accepts.
std::string keychainAccount(std::string_view loginName);

// Whether Claude Code for Windows keeps its login in the Credential Manager:
// with CLAUDE_CODE_FORCE_WINDOWS_CREDMAN set to a true value, or with the
// feature tengu_windows_credman on in the features it keeps in config (which
// Anthropic turns on from its side). Claude Code reads no item otherwise.
// nullopt when the config cannot be read now.
std::optional<bool> credmanOn(const std::string& config);
// Whether the variable alone switches it on.
bool credmanForced();

// The target name of Claude Code's item: "<service>/<account>".
credman::Item credmanItem(const std::string& service, const std::string& account);

// Claude Code's locks over its login, in the order Claude Code nests them:
// the two token-refresh locks, then the credentials lock, then the config
// lock, each with the age after which Claude Code itself takes it over.
std::vector<lock::Folder> lockFolders(const Paths& paths);

// The `security` program, where this system keeps Claude Code's tokens in
// the Keychain; empty where they are kept in a file.
const std::string& keychainProgram();

}  // namespace yav::claude
