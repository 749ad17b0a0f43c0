// Claude Code's secure storage on macOS, done the way its own code does it:
// the names it gives the Keychain item, its write of a login (split over a
// second item when the login is too long for one line of `security -i`,
// with a file backup of that item, the plaintext file when the Keychain
// will not take it), what it reads back (the overflow item put back from
// its backup when it is missing) and its logout. The stand-in `security` program does these for the
// fake claude and the test binary for the tests, over one item store, so
// that both meet the same Keychain and the same modes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yavtest {

// The variables of an environment that are set, by name; a variable that
// is defined but empty is there with the empty text.
using Environment = std::map<std::string, std::string>;

// This process's own environment (POSIX only: the stand-in program's).
Environment processEnvironment();

namespace detail {
// The user database's name and home folder for this process's user, ""
// where there is none to ask (Windows, which has no Keychain).
std::string userDatabaseName();
std::string userDatabaseHome();
}  // namespace detail

// What Claude Code calls its login's storage, from an environment alone.
struct ClaudeNames {
  std::string account;
  std::string service;
  // Where the plaintext file and the write lock are.
  std::string folder;

  std::string plaintextFile() const;
  std::string lockFolder() const;
  // The item for the members that did not fit, in slot 'a' or 'b'.
  std::string overflowService(char slot) const;
  // The file backup of the overflow item whose sections key seals. Claude
  // Code's own name ends in something its literals do not show; this one
  // ends in a digest of the key, and yav must not care what it ends in.
  std::string backupFile(std::string_view key) const;
  // Every backup file there is, by path.
  std::vector<std::string> backupFiles() const;
};

ClaudeNames claudeNames(const Environment& env);

// The longest line (its line end included) that Claude Code hands
// `security -i` to store a login; a longer one makes it split the login.
inline constexpr std::size_t kClaudeMaxLine = 4032;

// The line Claude Code would hand `security -i` to store text as the item.
std::string claudeAddLine(const ClaudeNames& names, std::string_view text);

// What a run of `security` ends with.
struct SecurityRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline constexpr int kSecRefused = 25;
inline constexpr int kSecLocked = 36;
inline constexpr int kSecNotFound = 44;
inline constexpr int kSecDuplicate = 45;

// Files in the stand-in Keychain's folder that change how it answers.
namespace keychain_mode {
// "<status> <message>": every run fails so.
inline constexpr const char* kFail = "fail";
// Every add seems to work but stores nothing.
inline constexpr const char* kDropAdds = "drop-adds";
// Every command on an item that exists fails as a locked Keychain does.
inline constexpr const char* kLocked = "locked";
// Every add fails, not as a locked Keychain, and stores nothing; where the
// file names services, one a line, only adds to those.
inline constexpr const char* kRefuseWrites = "refuse-writes";
// "<n>": the next n adds go in, every one after fails as a refused one.
inline constexpr const char* kWritesLeft = "writes-left";
// The stand-in program's runs wait while this file is there (a minute at
// most), as `security` does while a Keychain prompt waits for an answer;
// where it names a command, only that command's runs wait.
inline constexpr const char* kBlock = "block";
// Claude Code's own switch: without its overflow, a login too long for one
// line goes on the command line whole.
inline constexpr const char* kNoOverflow = "claude-no-overflow";
}  // namespace keychain_mode

// The stand-in Keychain's items, files in <root>/items, and the commands
// `security` runs on them, with the modes of <root> applied.
class KeychainItems {
 public:
  explicit KeychainItems(std::string root);

  static std::string itemPath(const std::string& root, const std::string& service,
                              const std::string& account);
  const std::string& root() const { return root_; }
  bool inMode(const char* mode) const;
  // What the fail mode makes of every run, when it is set.
  std::optional<SecurityRun> failMode() const;

  // find-generic-password, printing the secret with password, else the
  // attributes.
  SecurityRun find(const std::string& service, const std::string& account, bool password) const;
  // add-generic-password; update is -U, without which an item there is a
  // duplicate.
  SecurityRun add(const std::string& service, const std::string& account, const std::string& secret,
                  bool update);
  // delete-generic-password.
  SecurityRun remove(const std::string& service, const std::string& account);

 private:
  // Whether the modes refuse an add to service, counting it against the
  // adds left.
  bool refuses(const std::string& service);

  std::string root_;
};

struct ClaudeOptions {
  // The switch on Claude Code's side that splits a long login over two items.
  bool overflow = true;

  // As the Keychain's folder sets them.
  static ClaudeOptions of(const KeychainItems& items);
};

enum class ClaudeSaved { Keychain, PlaintextFile, Nothing };

struct ClaudeWriteResult {
  ClaudeSaved saved = ClaudeSaved::Nothing;
  // The overflow item's slot, when the Keychain took a split login.
  std::optional<char> slot;
  // What kept the login out of the Keychain; "" when it went in.
  std::string error;
};

// Claude Code's write of credentials, under its storage write lock.
ClaudeWriteResult claudeWrite(KeychainItems& items, const Environment& env,
                              const std::string& credentials, const ClaudeOptions& options);

enum class ClaudeSource { Keychain, PlaintextFile, Nothing, Locked };

struct ClaudeLogin {
  ClaudeSource from = ClaudeSource::Nothing;
  // The login Claude Code works with; nullopt for Nothing and Locked.
  std::optional<std::string> text;
  // The main item named an overflow item that is missing or does not open.
  bool partial = false;
  // Why a locked Keychain could not be read.
  std::string error;
  // The overflow item was missing and was put back from its backup.
  bool restored = false;
};

// What Claude Code reads as its login.
// A missing overflow item whose backup is there is put back first.
ClaudeLogin claudeRead(KeychainItems& items, const Environment& env);

// Claude Code's logout: the item, both overflow slots, their backups and
// the plaintext file go. What could not be deleted, "" when all of it is gone.
std::string claudeDelete(KeychainItems& items, const Environment& env);

struct ClaudeMerge {
  std::string login;
  bool partial = false;
};

// The login Claude Code makes of a main item and the overflow item's blob
// (nullopt when that item is missing). A main item without a valid pointer
// to an overflow item comes back byte for byte; one with a pointer comes
// back as compact JSON, its own members in their order and then the sealed
// ones by name, so that two logins of the same content compare equal.
ClaudeMerge mergeOverflow(std::string_view mainItem, const std::optional<std::string>& blob);

// The sealed form of json under a base64 key, and back; nullopt for a blob
// that was not sealed with that key. Only a stand-in for Claude Code's
// AES-256-GCM (see the source): the program under test never opens a blob.
std::string sealOverflow(std::string_view key, std::string_view json);
// The key of the overflow item a main item points at, as Claude Code
// follows the pointer; nullopt where it points at none.
std::optional<std::string> overflowKeyOf(std::string_view mainItem);
std::optional<std::string> openOverflow(std::string_view key, std::string_view blob);

}  // namespace yavtest
