// Claude Code's login as it stands in its two files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "atomicfile/atomicfile.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "claude/paths.hpp"

namespace yav::claude {

struct Config;

// "not logged in to Claude Code"
extern const Error ErrNotLoggedIn;

// One login's account: a person (accountUuid) in one organization
// (organizationUuid). The same person with the same address in a personal
// organization and in a Team seat has two logins, whose limits and tokens
// are apart, so the two ids together are who an account is.
struct Account {
  std::string uuid;
  std::string email;
  std::string plan;
  std::string org;
  std::string orgName;

  // Who the account is, for telling accounts apart and keeping figures by:
  // "" without an account id; the account id alone without an organization
  // (a login saved from a config that named none matches only such a login,
  // never one of a known organization, whose tokens it could be another's).
  std::string id() const;
};
// Whether a and b are one account. Two accounts without an id are not.
bool sameAccount(const Account& a, const Account& b);

struct Token {
  std::string subscription;
  timeutil::Time refreshExpires;  // zero when not recorded
  std::string tier;               // rateLimitTier: how large the plan's limits are
};

// One login: the credentials file's bytes and the raw oauthAccount value.
struct Login {
  std::string credentials;
  std::string oauthAccount;

  Account accountInfo() const;
  Token tokenInfo() const;
};

// What a credentials file holds, judged by its shape alone: nothing at all,
// the login Claude Code writes today (an object with a "claudeAiOauth"
// object), another object (perhaps a later Claude Code's), or text that is
// not an object at all. yav carries what it does not understand byte for
// byte, but never mistakes it for a login it understands.
enum class Shape { Empty, Login, Other, Damaged };
Shape shapeOf(std::string_view credentials);

// The login as it stands, also when the config names no account beside the
// credentials (a deleted config, a login taken apart by hand).
struct Live {
  bool present = false;  // the credentials file exists
  Login login;           // oauthAccount is empty when the config names none
  // The config as it was read for this, when it was: a switch writes it out
  // again from these bytes instead of reading megabytes a second time.
  std::shared_ptr<const Config> config;
};
// keepConfig: Live.config holds the config too, told apart for writing
// (loadConfig), which costs a little more than reading the account alone.
Result<Live> readLive(const Paths& paths, bool keepConfig = false);

Result<Login> readLogin(const Paths& paths);
// Whether Claude Code takes these credentials for a claude.ai login: its
// claudeAiOauth object holds an access token and the user:inference scope.
// It reports anything less, damaged text included, as not logged in.
bool isUsableLogin(std::string_view credentials);
// The account the credentials themselves name: Claude Code writes the
// account and organization ids into claudeAiOauth when it logs in, so
// credentials that carry them tell whose they are whatever a config says.
// Only uuid and org are filled; both "" where they name none.
Account credentialsAccount(std::string_view credentials);
// The login as Claude Code sees it, for showing: readLogin, and
// ErrNotLoggedIn also where Claude Code would not use the credentials.
Result<Login> readUsableLogin(const Paths& paths);
// The id (Account::id) of the account logged in, read quickly and only for
// looking: "" when there is no login Claude Code would use or the files
// cannot be read.
std::string liveAccountId(const Paths& paths);
// The same, the whole account.
Account liveAccount(const Paths& paths);
// The account the config names, read quickly and only for looking, with
// or without a login beside it.
Account configAccount(const Paths& paths);
// Whether the credentials file is gone while the config still names an
// account: the middle of Claude Code's logout, which deletes the one and
// then, under another lock, drops the other. False when the config can't be
// read; the Keychain's errors are readCredentials'.
Result<bool> logoutUnderway(const Paths& paths);
Error writeLogin(const Paths& paths, const Login& login);

// writeLogin in two steps, for callers that must note the switch before
// the first file is replaced. Both new texts are on disk once staged; tokens
// bound for the Keychain wait in memory, since an item is replaced whole.
struct StagedLogin {
  Paths paths;
  atomicfile::Staged credentials;  // unused where the Keychain holds them
  std::string keychainCredentials;
  atomicfile::Staged config;
};
// config, when given, is the config as read under the locks still held;
// otherwise it is read here.
Result<StagedLogin> stageLogin(const Paths& paths, const Login& login,
                               const Config* config = nullptr);
void discardLogin(const StagedLogin& staged);
// Replaces the credentials, then the config. When the config cannot be
// replaced, the credentials are put back as previous (removed when nullopt)
// so that the login is never left split; SplitError tells when even that
// failed, or when the credentials' write left the Keychain unsettled.
Error commitLogin(const StagedLogin& staged, const std::optional<std::string>& previous);

// The config could not be replaced after the credentials were, and putting
// the credentials back failed too, or the credentials' own write left the
// Keychain unsettled: the login is split between two accounts.
struct SplitError : ErrorValue {
  Error err;
  explicit SplitError(Error cause) : err(std::move(cause)) {}
  std::string message() const override { return err.message(); }
  Error cause() const override { return err; }
};

// The config could not be replaced, and the credentials were put back: the
// switch did not happen.
struct UndoneError : ErrorValue {
  Error err;
  explicit UndoneError(Error cause) : err(std::move(cause)) {}
  std::string message() const override { return err.message(); }
  Error cause() const override { return err; }
};

// The config was written in place while a change read it: the new text
// could hold a mixture of the two, so nothing was replaced.
struct ConfigChangedError : ErrorValue {
  std::string path;
  explicit ConfigChangedError(std::string path_) : path(std::move(path_)) {}
  std::string message() const override { return path + " changed while it was read"; }
};

Account parseAccount(std::string_view text);
Token parseToken(std::string_view text);

}  // namespace yav::claude
