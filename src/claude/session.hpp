// Claude Code's login as it stands in its two files.
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "claude/paths.hpp"

namespace yav::claude {

// "not logged in to Claude Code"
extern const Error ErrNotLoggedIn;

struct Account {
  std::string UUID;
  std::string Email;
  std::string Plan;
};

struct Token {
  std::string Subscription;
  timeutil::Time RefreshExpires;  // zero when not recorded
};

// One login: the credentials file's bytes and the raw oauthAccount value.
struct Session {
  std::string Credentials;
  std::string OAuthAccount;

  Account AccountInfo() const;
  Token TokenInfo() const;
};

Result<Session> ReadSession(const Paths& paths);
// Whether the credentials file is gone while the config still names an
// account: the middle of Claude Code's logout, which deletes the one and
// then, under another lock, drops the other. False when either can't be read.
bool LogoutUnderway(const Paths& paths);
Error WriteSession(const Paths& paths, const Session& login);

Account ParseAccount(std::string_view text);
Token ParseToken(std::string_view text);

// Internal pieces, exposed for tests.
Result<json::Object> readConfig(const std::string& path);
Result<std::string> encodeJSON(const json::Object& value);
// encodeJSON, handing the text to emit in pieces as it is made.
Error encodeJSON(const json::ObjectView& value, const json::Emit& emit);
bool isEmptyJSON(std::string_view raw);

}  // namespace yav::claude
