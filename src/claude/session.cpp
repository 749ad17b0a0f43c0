#include "claude/session.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/text.hpp"

namespace yav::claude {

const Error ErrNotLoggedIn = newError("not logged in to Claude Code");

namespace {

bool isJSONSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipJSONSpace(std::string_view s, std::size_t i) {
  while (i < s.size() && isJSONSpace(s[i])) ++i;
  return i;
}

// The end of the value token that starts at s[i], in a text already known to
// be valid JSON. Iterative, so that nesting as deep as the validator allows
// costs no stack.
std::size_t endOfValue(std::string_view s, std::size_t i) {
  int depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '{' || c == '[') {
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (depth == 0) {
      // A number or a literal: it runs up to the next delimiter.
      while (i < s.size() && !isJSONSpace(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') {
        ++i;
      }
      return i;
    } else {
      ++i;
    }
    if (depth == 0) return i;
  }
  return i;
}

// Calls fn(raw name, raw value) for every member of a valid JSON object text,
// in the order written and repeats included, which a decoded Object cannot
// give.
template <class Fn>
void forEachMember(std::string_view obj, Fn&& fn) {
  std::size_t i = skipJSONSpace(obj, 0) + 1;  // past '{'
  for (;;) {
    i = skipJSONSpace(obj, i);
    if (i >= obj.size() || obj[i] == '}') return;
    std::size_t nameEnd = endOfValue(obj, i);
    std::string_view name = obj.substr(i, nameEnd - i);
    i = skipJSONSpace(obj, skipJSONSpace(obj, nameEnd) + 1);  // past ':'
    std::size_t valueEnd = endOfValue(obj, i);
    fn(name, obj.substr(i, valueEnd - i));
    i = skipJSONSpace(obj, valueEnd);
    if (i >= obj.size() || obj[i] != ',') return;
    ++i;
  }
}

// In the credentials file a member name counts whatever its letter case, so
// that a respelling by Claude Code does not hide the token facts.
bool namedLike(std::string_view rawName, std::string_view field) {
  std::optional<std::string> name = json::decodeString(rawName);
  return name && (*name == field || text::equalFold(*name, field));
}

std::string stringField(const json::Object& object, const std::string& name) {
  auto it = object.find(name);
  if (it == object.end() || json::kindOf(it->second) != json::Kind::String) return {};
  return json::decodeString(it->second).value_or("");
}

// Whole milliseconds toward zero; 0 for anything below one millisecond or
// too large for int64, since both mean "no usable expiry" to the caller.
std::int64_t wholeMillis(double v) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(v >= 1.0 && v < kTwoTo63)) return 0;
  return static_cast<std::int64_t>(v);
}

}  // namespace

Account Session::AccountInfo() const {
  return ParseAccount(OAuthAccount);
}

Token Session::TokenInfo() const {
  return ParseToken(Credentials);
}

bool isEmptyJSON(std::string_view raw) {
  std::string_view t = text::trimSpace(raw);
  return t.empty() || t == "null";
}

Result<json::Object> readConfig(const std::string& path) {
  auto [data, err] = fs::readFile(path);
  if (err) {
    // Claude Code has never run for this user: an empty config, not a fault.
    if (isNotExist(err)) return {json::Object{}, {}};
    return {{}, err};
  }
  auto [object, jerr] = json::decodeObject(data);
  if (jerr) return {{}, wrap(path + ": invalid JSON", jerr)};
  return {std::move(object), {}};
}

Result<Session> ReadSession(const Paths& paths) {
  auto [credentials, err] = fs::readFile(paths.Credentials);
  if (err) {
    if (isNotExist(err)) return {{}, ErrNotLoggedIn};
    return {{}, err};
  }
  auto [config, cerr] = readConfig(paths.Config);
  if (cerr) return {{}, cerr};
  std::string raw;
  if (auto it = config.find("oauthAccount"); it != config.end()) raw = it->second;
  if (isEmptyJSON(raw)) return {{}, ErrNotLoggedIn};
  return {Session{std::move(credentials), std::move(raw)}, {}};
}

Error WriteSession(const Paths& paths, const Session& login) {
  // Everything that can fail without touching a file comes first, so that a
  // bad config or account text leaves both files as they were.
  auto [config, err] = readConfig(paths.Config);
  if (err) return err;
  config["oauthAccount"] = login.OAuthAccount;
  auto [encoded, eerr] = encodeJSON(config);
  if (eerr) return eerr;
  // Both new texts are on disk before either file is replaced, so that a
  // crash or a full disk can split the login between the two files only in
  // the instant between the two renames.
  auto [credentials, cerr] = atomicfile::Stage(paths.Credentials, login.Credentials, 0600);
  if (cerr) return cerr;
  auto [configFile, ferr] = atomicfile::Stage(paths.Config, encoded, 0600);
  if (ferr) {
    atomicfile::Discard(credentials);
    return ferr;
  }
  if (Error err = atomicfile::Commit(credentials)) {
    atomicfile::Discard(configFile);
    return err;
  }
  return atomicfile::Commit(configFile);
}

Result<std::string> encodeJSON(const json::Object& value) {
  if (value.empty()) return {"{}\n", {}};
  // std::string orders by char_traits<char>, which compares bytes as
  // unsigned, so the map already walks the names in the order we write.
  std::string out = "{\n";
  bool first = true;
  for (const auto& [name, raw] : value) {
    auto [laid, err] = json::layout(raw, 1);
    if (err) return {{}, wrap(text::format("cannot encode member %q", {name}), err)};
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    out += json::encodeString(name);
    out += ": ";
    out += laid;
  }
  out += "\n}\n";
  return {std::move(out), {}};
}

Account ParseAccount(std::string_view text) {
  auto [object, err] = json::decodeObject(text);
  if (err) return {};
  return {stringField(object, "accountUuid"), stringField(object, "emailAddress"),
          stringField(object, "planDisplayName")};
}

Token ParseToken(std::string_view text) {
  Token token;
  if (json::validate(text) || json::kindOf(text) != json::Kind::Object) return token;
  double expires = 0;
  // Every matching member is applied in turn, so the last usable one wins; a
  // member of the wrong type leaves what an earlier one gave.
  forEachMember(text, [&](std::string_view name, std::string_view oauth) {
    if (!namedLike(name, "claudeAiOauth") || json::kindOf(oauth) != json::Kind::Object) return;
    forEachMember(oauth, [&](std::string_view field, std::string_view raw) {
      json::Kind kind = json::kindOf(raw);
      if (namedLike(field, "subscriptionType")) {
        if (kind == json::Kind::String) token.Subscription = json::decodeString(raw).value_or("");
      } else if (namedLike(field, "refreshTokenExpiresAt")) {
        if (kind != json::Kind::Number) return;
        if (std::optional<double> v = json::decodeNumber(raw)) expires = *v;
      }
    });
  });
  if (std::int64_t ms = wholeMillis(expires); ms > 0) {
    token.RefreshExpires = timeutil::fromUnixMillis(ms);
  }
  return token;
}

}  // namespace yav::claude
