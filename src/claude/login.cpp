#include "claude/login.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/killpoint.hpp"
#include "base/text.hpp"
#include "claude/config_file.hpp"
#include "claude/credentials.hpp"

namespace yav::claude {

const Error ErrNotLoggedIn = newError("not logged in to Claude Code");

namespace {

// In the credentials file a member name counts whatever its letter case, so
// that a respelling by Claude Code does not hide the token facts.
bool namedLike(std::string_view rawName, std::string_view field) {
  std::optional<std::string> name = json::decodeString(rawName);
  return name && (*name == field || text::equalFold(*name, field));
}

std::string stringField(const json::Object& object, const std::string& name) {
  return json::stringOf(json::memberOf(object, name));
}

// Whole milliseconds toward zero; 0 for anything below one millisecond or
// too large for int64, since both mean "no usable expiry" to the caller.
std::int64_t wholeMillis(double v) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(v >= 1.0 && v < kTwoTo63)) return 0;
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::string Account::id() const {
  if (uuid.empty()) return {};
  if (org.empty()) return uuid;
  return uuid + ":" + org;
}

bool sameAccount(const Account& a, const Account& b) {
  return !a.uuid.empty() && a.id() == b.id();
}

Account Login::accountInfo() const {
  return parseAccount(oauthAccount);
}

Token Login::tokenInfo() const {
  return parseToken(credentials);
}

Shape shapeOf(std::string_view credentials) {
  const KeychainLogin login = splitKeychainLogin(credentials);
  // Claude Code wrote the pointer that sends part of the login elsewhere,
  // the login itself perhaps: what it split is its own login.
  if (login.overflow) return Shape::Login;
  std::string_view trimmed = text::trimSpace(login.item);
  // Backups of an overflow item whose main item is gone are no login, but
  // bytes to keep.
  if (trimmed.empty()) return login.backups.empty() ? Shape::Empty : Shape::Other;
  if (json::validate(trimmed) || json::kindOf(trimmed) != json::Kind::Object) {
    return Shape::Damaged;
  }
  auto [members, err] = json::decodeMembers(trimmed);
  if (err) return Shape::Damaged;
  for (const auto& [name, value] : members) {
    if (json::decodeString(name) == "claudeAiOauth" && json::kindOf(value) == json::Kind::Object) {
      return Shape::Login;
    }
  }
  return Shape::Other;
}

Result<Live> readLive(const Paths& paths, bool keepConfig) {
  Live live;
  auto [credentials, err] = readCredentials(paths);
  if (err) return {{}, err};
  // Without credentials the config is of no interest, whatever its state.
  if (!credentials) return {std::move(live), {}};
  live.present = true;
  live.login.credentials = std::move(*credentials);
  // The config can run to megabytes; only the account member is copied out.
  auto account = [&](const json::ObjectView& members) {
    if (auto it = members.find("oauthAccount"); it != members.end() && !isEmptyJSON(it->second)) {
      live.login.oauthAccount = std::string(it->second);
    }
  };
  if (keepConfig) {
    auto [config, cerr] = loadConfig(paths.config);
    if (cerr) return {{}, cerr};
    account(config.object.members);
    live.config = std::make_shared<const Config>(std::move(config));
    return {std::move(live), {}};
  }
  fs::Bytes bytes;
  auto [data, derr] = readConfigText(paths.config, bytes);
  if (derr) return {{}, derr};
  auto [config, cerr] = decodeConfig(paths.config, data);
  if (cerr) return {{}, cerr};
  account(config);
  return {std::move(live), {}};
}

Result<Login> readLogin(const Paths& paths) {
  auto [live, err] = readLive(paths);
  if (err) return {{}, err};
  if (!live.present || live.login.oauthAccount.empty()) return {{}, ErrNotLoggedIn};
  return {std::move(live.login), {}};
}

namespace {

// A member as JSON.parse reads it: the exact name, and the last of repeats.
std::string_view lastMember(std::string_view object, std::string_view name) {
  std::string_view found;
  auto [members, err] = json::decodeMembers(object);
  for (const auto& [raw, value] : members) {
    if (json::decodeString(raw) == name) found = value;
  }
  return found;
}

}  // namespace

Account credentialsAccount(std::string_view credentials) {
  const KeychainLogin login = splitKeychainLogin(credentials);
  std::string_view oauth = lastMember(text::trimSpace(login.item), "claudeAiOauth");
  if (json::kindOf(oauth) != json::Kind::Object) return {};
  Account account;
  account.uuid = json::stringOf(lastMember(oauth, "accountUuid"));
  if (!account.uuid.empty()) account.org = json::stringOf(lastMember(oauth, "organizationUuid"));
  return account;
}

bool isUsableLogin(std::string_view credentials) {
  const KeychainLogin login = splitKeychainLogin(credentials);
  std::string_view item = text::trimSpace(login.item);
  std::string_view oauth = lastMember(item, "claudeAiOauth");
  // Sealed in the overflow item: the Keychain holds it, and only Claude
  // Code opens it.
  if (login.overflow && oauth.empty()) return true;
  if (json::kindOf(oauth) != json::Kind::Object) return false;
  std::string_view token = lastMember(oauth, "accessToken");
  if (json::kindOf(token) != json::Kind::String || json::decodeString(token) == "") return false;
  auto [scopes, err] = json::decodeElements(lastMember(oauth, "scopes"));
  for (std::string_view scope : scopes) {
    if (json::decodeString(scope) == "user:inference") return true;
  }
  return false;
}

Result<Login> readUsableLogin(const Paths& paths) {
  auto [session, err] = readLogin(paths);
  if (err) return {{}, err};
  if (!isUsableLogin(session.credentials)) return {{}, ErrNotLoggedIn};
  return {std::move(session), {}};
}

Account liveAccount(const Paths& paths) {
  auto [credentials, rerr] = readCredentials(paths);
  if (rerr || !credentials || !isUsableLogin(*credentials)) return {};
  return configAccount(paths);
}

Account configAccount(const Paths& paths) {
  fs::Bytes bytes;
  auto [data, err] = readConfigText(paths.config, bytes);
  if (err) return {};
  auto [config, cerr] = json::skimObjectView(data);
  if (cerr) return {};
  auto it = config.find("oauthAccount");
  if (it == config.end() || isEmptyJSON(it->second)) return {};
  return parseAccount(it->second);
}

std::string liveAccountId(const Paths& paths) {
  return liveAccount(paths).id();
}

Result<bool> logoutUnderway(const Paths& paths) {
  // The config is read only when the credentials are gone: a switch asks
  // before it takes Claude Code's locks, and on Windows a file yav has open
  // can keep Claude Code from replacing it.
  auto [has, herr] = hasCredentials(paths);
  if (has || herr) return {false, herr};
  fs::Bytes bytes;
  auto [data, err] = readConfigText(paths.config, bytes);
  if (err) return {false, {}};
  auto [config, cerr] = decodeConfig(paths.config, data);
  if (cerr) return {false, {}};
  auto it = config.find("oauthAccount");
  return {it != config.end() && !isEmptyJSON(it->second), {}};
}

Result<StagedLogin> stageLogin(const Paths& paths, const Login& login, const Config* read) {
  // Claude Code takes the older layout's config only while it is there, so
  // yav never makes one: one gone meanwhile stops the change.
  if (usesOlderConfig(paths) && !fs::fileSize(paths.config)) {
    return {{}, makeError<PathError>("open", paths.config, "the file is gone", true)};
  }
  // Everything that can fail without touching a file comes first, so that a
  // bad config or account text leaves both files as they were.
  Config loaded;
  if (read == nullptr) {
    auto [config, cerr] = loadConfig(paths.config);
    if (cerr) return {{}, cerr};
    loaded = std::move(config);
    read = &loaded;
  }
  if (Error verr = json::validate(login.oauthAccount)) {
    return {{}, memberError("oauthAccount", verr)};
  }
  json::ObjectView config = read->object.members;
  config["oauthAccount"] = login.oauthAccount;
  // Both new texts are on disk before either file is replaced, so that a
  // crash or a full disk can split the login between the two files only in
  // the instant between the two renames.
  StagedLogin staged{paths, {}, {}, {}};
  if (inItems(paths)) {
    staged.keychainCredentials = login.credentials;
  } else {
    auto [credentials, cerr] = atomicfile::stage(paths.credentials, login.credentials, 0600);
    if (cerr) return {{}, cerr};
    staged.credentials = std::move(credentials);
  }
  // The config goes straight to its file, never held whole a second time:
  // it can run to megabytes.
  auto [configFile, ferr] =
      atomicfile::stagePieces(paths.config, 0600, [&](const atomicfile::Emit& emit) {
        if (read->bom) {
          if (Error err = emit(text::kByteOrderMark)) return err;
        }
        return encodeJSON(config, emit, read->object.laidOut, read->object.names);
      });
  staged.config = std::move(configFile);
  if (ferr) {
    discardLogin(staged);
    return {{}, ferr};
  }
  // The new text was made from the bytes as they stand now, which are the
  // file's own where it is mapped: checked once they are all on disk.
  if (!read->bytes.unchanged()) {
    discardLogin(staged);
    return {{}, makeError<ConfigChangedError>(paths.config)};
  }
  return {std::move(staged), {}};
}

void discardLogin(const StagedLogin& staged) {
  // The config first: a staged config found without staged credentials
  // beside it tells a later run that the credentials were replaced.
  if (!staged.config.tmp.empty()) atomicfile::discard(staged.config);
  if (!staged.credentials.tmp.empty()) atomicfile::discard(staged.credentials);
}

Error commitLogin(const StagedLogin& staged, const std::optional<std::string>& previous) {
  Error cerr = inItems(staged.paths) ? writeCredentials(staged.paths, staged.keychainCredentials)
                                     : atomicfile::commitFirst(staged.credentials, staged.config);
  if (cerr) {
    atomicfile::discard(staged.config);
    // Items that may be the new login's stand beside the old account's name.
    if (asKind<UnsettledError>(cerr)) return makeError<SplitError>(cerr);
    return cerr;
  }
  killpoint::at("between-renames");
  Error err = atomicfile::commit(staged.config);
  if (!err) return {};
  // The new credentials beside the old account would be saved into the
  // wrong profile by the next run, once Claude Code has refreshed them.
  Error undo =
      previous ? writeCredentials(staged.paths, *previous) : removeCredentials(staged.paths);
  if (undo) return makeError<SplitError>(err);
  return makeError<UndoneError>(err);
}

Error writeLogin(const Paths& paths, const Login& login) {
  auto [previous, rerr] = readCredentials(paths);
  if (rerr) return rerr;
  auto [staged, err] = stageLogin(paths, login);
  if (err) return err;
  return commitLogin(staged, previous);
}

Account parseAccount(std::string_view text) {
  auto [object, err] = json::decodeObject(text);
  if (err) return {};
  return {stringField(object, "accountUuid"), stringField(object, "emailAddress"),
          stringField(object, "planDisplayName"), stringField(object, "organizationUuid"),
          stringField(object, "organizationName")};
}

Token parseToken(std::string_view text) {
  Token token;
  const std::string item = splitKeychainLogin(text).item;
  auto [outer, err] = json::decodeMembers(item);
  if (err) return token;
  double expires = 0;
  // Every matching member is applied in turn, so the last usable one wins; a
  // member of the wrong type leaves what an earlier one gave.
  for (const auto& [name, oauth] : outer) {
    if (!namedLike(name, "claudeAiOauth") || json::kindOf(oauth) != json::Kind::Object) continue;
    // Valid, being part of a valid text, so there is no error to look at.
    auto [inner, innerErr] = json::decodeMembers(oauth);
    for (const auto& [field, raw] : inner) {
      json::Kind kind = json::kindOf(raw);
      if (namedLike(field, "subscriptionType")) {
        if (kind == json::Kind::String) token.subscription = json::decodeString(raw).value_or("");
      } else if (namedLike(field, "rateLimitTier")) {
        if (kind == json::Kind::String) token.tier = json::decodeString(raw).value_or("");
      } else if (namedLike(field, "refreshTokenExpiresAt") && kind == json::Kind::Number) {
        if (std::optional<double> v = json::decodeNumber(raw)) expires = *v;
      }
    }
  }
  if (std::int64_t ms = wholeMillis(expires); ms > 0) {
    token.refreshExpires = timeutil::fromUnixMillis(ms);
  }
  return token;
}

}  // namespace yav::claude
