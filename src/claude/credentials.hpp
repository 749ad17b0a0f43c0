// Claude Code's tokens where this system keeps them: the credentials file,
// or on macOS the login Keychain (Paths::keychain) and on Windows the
// Credential Manager (Paths::credman), each with Claude Code's plaintext
// file beside it for when the items hold none. Every read,
// write and removal of live or session tokens goes through here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "claude/paths.hpp"

namespace yav::claude {

// The tokens' bytes; nullopt when there are none. Where the Keychain holds
// them, they are read as Claude Code reads them: the item, with its
// overflow item where it has one (see KeychainLogin), and the plaintext
// file only while the Keychain has no login (the item missing or empty);
// the overflow item's backups come with either, and alone make a text that
// is no login but is never dropped.
Result<std::optional<std::string>> readCredentials(const Paths& paths);
// Whether there are tokens. The Keychain's errors are readCredentials'.
Result<bool> hasCredentials(const Paths& paths);
// Replaces the tokens. A file is written atomically with mode 0600, and
// flushed to disk unless durable is false (for bytes that are on disk
// elsewhere already). The Keychain is written as Claude Code writes it: the
// overflow item first, the unused overflow slot and a plaintext file that
// the Keychain now stands in for deleted after, and the plaintext file
// instead where the Keychain refuses the item for good; then the backups of
// the overflow item that credentials carry replace those there. A write that
// fails leaves the login that was there whole, or gives UnsettledError.
Error writeCredentials(const Paths& paths, std::string_view credentials, bool durable = true);

// A write into the Keychain failed, and what it holds now cannot be taken
// for the login that was there: the new main item may have landed after
// all, or the overflow slot both logins name could not be put back. Saved
// beside the old account, those items would file a mixture of two logins,
// or the new one, under it.
struct UnsettledError : ErrorValue {
  Error err;
  explicit UnsettledError(Error cause) : err(std::move(cause)) {}
  std::string message() const override { return err.message(); }
  Error cause() const override { return err; }
};
// Removes the tokens Claude Code reads; none there is no error.
Error removeCredentials(const Paths& paths);

inline bool inKeychain(const Paths& paths) {
  return !paths.keychain.service.empty();
}

// The `security` that PATH finds first, where that is not the program yav
// runs: Claude Code, which takes it from PATH, then talks to whatever that
// is. "" where they are the same, where PATH finds none (Claude Code says
// so itself), and where the Keychain holds no tokens.
std::string strayKeychainProgram(const Paths& paths);
// Whether the Credential Manager holds the tokens now: Claude Code on
// Windows with its storage there switched on. The config is read for it
// unless the variable says so; call it where the tokens are read.
bool inCredman(const Paths& paths);

// Whether the tokens are kept in the system's items (the Keychain, the
// Credential Manager) rather than in the credentials file alone.
inline bool inItems(const Paths& paths) {
  return inKeychain(paths) || inCredman(paths);
}

// A Mac login whose credentials Claude Code found too long for one Keychain
// item: the main item, which names the overflow item's slot and holds the
// key its sections are sealed with, the sealed sections, and Claude Code's
// file copies of those sections beside its plaintext file, which it puts
// back into the Keychain when the overflow item is missing. yav carries
// them as one text and never opens the sealed part.
struct KeychainLogin {
  std::string item;
  std::optional<std::string> overflow;
  // Each backup file's bytes, by what follows kBackupPrefix in its name.
  std::map<std::string, std::string> backups = {};
};
// The start of the name of every backup file of the overflow item, in the
// folder of the plaintext file.
inline constexpr std::string_view kBackupPrefix = ".credentials.json.overflow-";
// The one text of a login: the main item's bytes as they are when there is
// neither an overflow item nor a backup, else a JSON object of yav's own
// that holds them all.
std::string joinKeychainLogin(const KeychainLogin& login);
// The two parts of credentials; any text that is not a join is the main
// item alone.
KeychainLogin splitKeychainLogin(std::string_view credentials);
// The slot ("a" or "b") of the overflow item a main item's text points at,
// read as Claude Code reads it; "" when it points at none.
std::string overflowSlot(std::string_view item);

}  // namespace yav::claude
