#include "support/claude_storage.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/sha256.hpp"
#include "base/text.hpp"

namespace yavtest {

namespace {

namespace json = yav::json;
namespace text = yav::text;

std::optional<std::string> lookup(const Environment& env, const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

std::string get(const Environment& env, const std::string& name) {
  return lookup(env, name).value_or("");
}

std::string accountOf(const Environment& env) {
  std::string name = get(env, "USER");
  if (name.empty()) name = detail::userDatabaseName();
  auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  };
  if (name.empty() || !std::all_of(name.begin(), name.end(), plain)) return "claude-code-user";
  return name;
}

// os.homedir(): $HOME, else the user database's.
std::string homeOf(const Environment& env) {
  std::string home = get(env, "HOME");
  if (home.empty()) home = detail::userDatabaseHome();
  return home;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return yav::fs::join({folder, name});
}

bool exists(const std::string& path) {
  return yav::fs::exists(path);
}

std::optional<std::string> readWhole(const std::string& path) {
  auto [text, err] = yav::fs::readFile(path);
  if (err) return std::nullopt;
  return std::move(text);
}

std::string trim(std::string_view s) {
  return std::string(yav::text::trimSpace(s));
}

// --- JSON as JavaScript writes it -------------------------------------------

std::string_view trimJSON(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// JSON.stringify of a string, which escapes less than yav's encodeString:
// U+2028 and U+2029 stay as they are.
std::string stringifyString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Number.prototype.toString of the value a JSON number token parses to:
// the shortest digits that give the value back, in fixed notation from
// 1e-7 up to 1e21 and in exponent notation outside.
std::string stringifyNumber(std::string_view raw) {
  std::optional<double> v = json::decodeNumber(raw);
  // JSON.parse makes a number too large for a double Infinity, which
  // JSON.stringify writes as null.
  if (!v) return "null";
  if (*v == 0) return "0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::scientific);
  if (ec != std::errc()) return std::string(raw);
  std::string s(buf, end);
  std::string out;
  if (s[0] == '-') {
    out = "-";
    s.erase(0, 1);
  }
  std::size_t e = s.find('e');
  std::string digits = s.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  const int k = static_cast<int>(digits.size());
  const int n = std::atoi(s.c_str() + e + 1) + 1;  // value = 0.digits * 10^n
  if (k <= n && n <= 21) {
    out += digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n)) + "." +
           digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return out;
}

// Decoded name and compact value of each member, in JSON.parse's order: a
// repeated name keeps its first place and takes its last value.
using MemberList = std::vector<std::pair<std::string, std::string>>;

std::string compact(std::string_view raw);

MemberList membersOf(std::string_view raw) {
  MemberList list;
  auto [members, err] = json::decodeMembers(raw);
  if (err) return list;
  for (const auto& [rawName, rawValue] : members) {
    std::string name = json::decodeString(trimJSON(rawName)).value_or("");
    std::string value = compact(rawValue);
    auto same =
        std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.first == name; });
    if (same != list.end()) {
      same->second = std::move(value);
    } else {
      list.emplace_back(std::move(name), std::move(value));
    }
  }
  return list;
}

std::string objectText(const MemberList& members) {
  std::string out = "{";
  for (const auto& [name, value] : members) {
    if (out.size() > 1) out += ",";
    out += stringifyString(name) + ":" + value;
  }
  return out + "}";
}

// JSON.stringify(JSON.parse(raw)) of a valid value.
std::string compact(std::string_view raw) {
  raw = trimJSON(raw);
  switch (json::kindOf(raw)) {
    case json::Kind::Object:
      return objectText(membersOf(raw));
    case json::Kind::Array: {
      std::string out = "[";
      auto [elements, err] = json::decodeElements(raw);
      for (std::string_view e : elements) {
        if (out.size() > 1) out += ",";
        out += compact(e);
      }
      return out + "]";
    }
    case json::Kind::String:
      return stringifyString(json::decodeString(raw).value_or(""));
    case json::Kind::Number:
      return stringifyNumber(raw);
    case json::Kind::True:
      return "true";
    case json::Kind::False:
      return "false";
    case json::Kind::Null:
      return "null";
  }
  return "null";
}

// The members of text when it is one JSON object.
std::optional<MemberList> objectOf(std::string_view text) {
  if (json::validate(text)) return std::nullopt;
  if (json::kindOf(trimJSON(text)) != json::Kind::Object) return std::nullopt;
  return membersOf(trimJSON(text));
}

std::optional<std::string> memberOf(const MemberList& members, std::string_view name) {
  for (const auto& [n, v] : members) {
    if (n == name) return v;
  }
  return std::nullopt;
}

constexpr std::string_view kPointer = "keychainOverflow";

struct Pointer {
  char slot;
  std::string key;
};

// A keychainOverflow member that Claude Code follows: slot "a" or "b" and
// a key that is a string.
std::optional<Pointer> pointerOf(const MemberList& members) {
  std::optional<std::string> raw = memberOf(members, kPointer);
  if (!raw) return std::nullopt;
  std::optional<MemberList> inner = objectOf(*raw);
  if (!inner) return std::nullopt;
  std::optional<std::string> slot = memberOf(*inner, "slot"), key = memberOf(*inner, "key");
  if (!slot || !key || json::kindOf(*key) != json::Kind::String) return std::nullopt;
  std::string s = json::decodeString(*slot).value_or("");
  if (s != "a" && s != "b") return std::nullopt;
  return Pointer{s[0], json::decodeString(*key).value_or("")};
}

void dropMember(MemberList& members, std::string_view name) {
  std::erase_if(members, [&](const auto& m) { return m.first == name; });
}

// The length of text as a JavaScript string, in UTF-16 code units.
std::size_t jsLength(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    yav::text::Rune r = yav::text::decodeRune(text, i);
    n += r.cp >= 0x10000 ? 2 : 1;
    i += r.size;
  }
  return n;
}

// --- The sealed blob ------------------------------------------------------

std::string randomBytes(std::size_t n) {
  std::random_device rd;
  std::string out;
  while (out.size() < n) out += static_cast<char>(rd() & 0xFF);
  return out;
}

std::string digestBytes(const yav::sha256::Digest& d) {
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

constexpr std::size_t kIV = 12, kTag = 16;

// This only stands in for AES-256-GCM, keeping its layout (12-byte IV,
// ciphertext as long as the text, 16-byte tag): a keystream of SHA-256
// blocks and a SHA-256 tag. It hides nothing from anyone, and needs not:
// what matters is that yav never opens a blob, carries it byte for byte, and
// that a blob under the wrong key is told apart as Claude Code tells it.
std::string keystreamXor(std::string_view key, std::string_view iv, std::string_view data) {
  std::string out(data);
  for (std::size_t block = 0; block * 32 < out.size(); ++block) {
    std::string counter(4, '\0');
    for (int i = 0; i < 4; ++i) counter[3 - i] = static_cast<char>((block >> (8 * i)) & 0xFF);
    std::string pad = digestBytes(yav::sha256::of(std::string(key) + std::string(iv) + counter));
    for (std::size_t i = 0; i < 32 && block * 32 + i < out.size(); ++i)
      out[block * 32 + i] ^= pad[i];
  }
  return out;
}

std::string tagOf(std::string_view key, std::string_view iv, std::string_view ciphertext) {
  return digestBytes(yav::sha256::of(std::string(key) + std::string(iv) + std::string(ciphertext)))
      .substr(0, kTag);
}

// --- Claude Code's write ----------------------------------------------------

bool answers(const SecurityRun& run) {
  if (run.status != 0) return false;
  std::string_view text = yav::text::trimSpace(run.out);
  return !json::validate(text) && json::kindOf(text) != json::Kind::Null;
}

// The secret of a find with -w: what the program printed, less its line end.
std::string secretOf(const SecurityRun& run) {
  std::string text = run.out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string failureOf(const SecurityRun& run) {
  std::string err = trim(run.err);
  if (!err.empty()) return err;
  return "security exit status " + std::to_string(run.status);
}

struct Split {
  char slot;
  std::string key;
  std::string blob;
  std::string main;
};

// The login split so that its main item fits on one line: whole members
// move to the overflow item, the largest first, until what stays fits.
std::optional<Split> splitLogin(const ClaudeNames& names, const std::string& credentials,
                                char slot) {
  std::optional<MemberList> members = objectOf(credentials);
  if (!members) return std::nullopt;
  dropMember(*members, kPointer);
  const std::string key = text::base64Encode(randomBytes(32));
  const std::string pointer =
      std::string("{\"slot\":\"") + slot + "\",\"key\":" + stringifyString(key) + "}";
  std::vector<std::size_t> order(members->size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return jsLength((*members)[a].second) > jsLength((*members)[b].second);
  });
  std::vector<bool> moved(members->size(), false);
  MemberList sealed;
  for (std::size_t next = 0;; ++next) {
    MemberList kept;
    for (std::size_t i = 0; i < members->size(); ++i) {
      if (!moved[i]) kept.push_back((*members)[i]);
    }
    kept.emplace_back(std::string(kPointer), pointer);
    std::string main = objectText(kept);
    if (claudeAddLine(names, main).size() <= kClaudeMaxLine) {
      return Split{slot, key, sealOverflow(key, objectText(sealed)), std::move(main)};
    }
    if (next == order.size()) return std::nullopt;
    moved[order[next]] = true;
    sealed.push_back((*members)[order[next]]);
  }
}

// The slot the current main item does not point at.
char nextSlot(const SecurityRun& current) {
  if (current.status != 0) return 'a';
  std::optional<MemberList> members = objectOf(trim(current.out));
  if (!members) return 'a';
  std::optional<std::string> raw = memberOf(*members, kPointer);
  std::optional<MemberList> inner = raw ? objectOf(*raw) : std::nullopt;
  std::optional<std::string> slot = inner ? memberOf(*inner, "slot") : std::nullopt;
  return slot && json::decodeString(*slot) == "a" ? 'b' : 'a';
}

// Claude Code's lock on its secure storage: a folder, taken by making it,
// given back by removing it, and taken over once older than Claude Code's
// limit, as its holder is gone by then.
class StorageLock {
 public:
  explicit StorageLock(std::string folder) : folder_(std::move(folder)) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(5);
    for (;;) {
      namespace stdfs = std::filesystem;
      std::error_code ec;
      if (stdfs::create_directory(stdfs::u8path(folder_), ec)) {
        held_ = true;
        return;
      }
      // No storage folder yet: there is nothing to keep anyone out of, and
      // yav takes no lock in a missing folder either.
      if (ec == std::errc::no_such_file_or_directory) return;
      if (ec) {
        error_ = "cannot take " + folder_ + ": " + ec.message();
        return;
      }
      std::error_code tec;
      const auto stamp = stdfs::last_write_time(stdfs::u8path(folder_), tec);
      if (!tec && stdfs::file_time_type::clock::now() - stamp > seconds(15)) {
        stdfs::remove(stdfs::u8path(folder_), tec);
        continue;
      }
      if (steady_clock::now() > deadline) {
        error_ = "the storage lock " + folder_ + " stayed taken";
        return;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  ~StorageLock() {
    std::error_code ec;
    if (held_) std::filesystem::remove(std::filesystem::u8path(folder_), ec);
  }
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  bool held_ = false;
  std::string error_;
};

// Deletes every backup of an overflow item but keep's.
void dropBackups(const ClaudeNames& names, const std::string& keep = "") {
  for (const std::string& path : names.backupFiles()) {
    if (path != keep) (void)yav::fs::removeFile(path);
  }
}

// "" when the file holds text, mode 0600, in a folder made 0700.
std::string writePlaintext(const ClaudeNames& names, const std::string& text) {
  if (yav::Error err = yav::fs::mkdirAll(names.folder, 0700)) return err.message();
  if (yav::Error err = yav::atomicfile::write(names.plaintextFile(), text, 0600)) {
    return err.message();
  }
  return "";
}

const std::string kNotFoundMessage =
    "security: SecKeychainSearchCopyNext: The specified item could not be found in the "
    "keychain.\n";
const std::string kLockedMessage =
    "security: SecKeychainItemCopyContent: User interaction is not allowed.\n";
const std::string kRefusedMessage =
    "security: SecKeychainItemCreateFromContent: The operation couldn't be completed.\n";
const std::string kDuplicateMessage =
    "security: SecKeychainItemCreateFromContent: The specified item already exists in the "
    "keychain.\n";

}  // namespace

std::string ClaudeNames::plaintextFile() const {
  return joinPath(folder, ".credentials.json");
}

std::string ClaudeNames::lockFolder() const {
  return joinPath(folder, ".storage-write.lock");
}

std::string ClaudeNames::overflowService(char slot) const {
  return service + "-overflow-" + slot;
}

std::string ClaudeNames::backupFile(std::string_view key) const {
  return joinPath(folder, ".credentials.json.overflow-" + yav::sha256::hex(key).substr(0, 16));
}

std::vector<std::string> ClaudeNames::backupFiles() const {
  std::vector<std::string> paths;
  auto [entries, err] = yav::fs::readDir(folder);
  for (const yav::fs::DirEntry& entry : entries) {
    if (!entry.isDir && entry.name.starts_with(".credentials.json.overflow-")) {
      paths.push_back(joinPath(folder, entry.name));
    }
  }
  return paths;
}

ClaudeNames claudeNames(const Environment& env) {
  ClaudeNames names;
  names.account = accountOf(env);
  names.service = "Claude Code";
  if (!get(env, "CLAUDE_CODE_CUSTOM_OAUTH_URL").empty()) names.service += "-custom-oauth";
  names.service += "-credentials";
  // Defined, even empty, this variable alone names the storage; the text
  // is hashed as it is written, not as the path it leads to.
  const std::optional<std::string> secure = lookup(env, "CLAUDE_SECURESTORAGE_CONFIG_DIR");
  const std::string config = get(env, "CLAUDE_CONFIG_DIR");
  const std::string hashed = secure ? *secure : config;
  if (!hashed.empty()) {
    names.service += "-" + yav::sha256::hex(yav::text::toNFC(hashed)).substr(0, 8);
  }
  const std::string usual = joinPath(homeOf(env), ".claude");
  const std::string folder =
      secure ? (secure->empty() ? usual : *secure) : (config.empty() ? usual : config);
  names.folder = yav::text::toNFC(folder);
  return names;
}

std::string claudeAddLine(const ClaudeNames& names, std::string_view text) {
  // Claude Code writes what is not printable ASCII as \uXXXX, one escape per
  // UTF-16 code unit, before it turns the text into hex.
  std::string escaped;
  for (std::size_t i = 0; i < text.size();) {
    yav::text::Rune r = yav::text::decodeRune(text, i);
    i += r.size;
    if (r.cp >= 0x20 && r.cp <= 0x7e) {
      escaped += static_cast<char>(r.cp);
      continue;
    }
    auto unit = [&](std::uint32_t u) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
      escaped += buf;
    };
    if (r.cp >= 0x10000) {
      unit(0xD800 + ((r.cp - 0x10000) >> 10));
      unit(0xDC00 + ((r.cp - 0x10000) & 0x3FF));
    } else {
      unit(r.cp);
    }
  }
  return "add-generic-password -U -a \"" + names.account + "\" -s \"" + names.service + "\" -X \"" +
         yav::text::hexEncode(escaped) + "\"\n";
}

KeychainItems::KeychainItems(std::string root) : root_(std::move(root)) {}

std::string KeychainItems::itemPath(const std::string& root, const std::string& service,
                                    const std::string& account) {
  return root + "/items/" + yav::text::hexEncode(service) + "." + yav::text::hexEncode(account);
}

bool KeychainItems::inMode(const char* mode) const {
  return exists(root_ + "/" + mode);
}

std::optional<SecurityRun> KeychainItems::failMode() const {
  std::optional<std::string> text = readWhole(root_ + "/" + keychain_mode::kFail);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  SecurityRun run{1, "", ""};
  in >> run.status;
  std::getline(in >> std::ws, run.err);
  run.err += "\n";
  return run;
}

SecurityRun KeychainItems::find(const std::string& service, const std::string& account,
                                bool password) const {
  if (auto fail = failMode()) return *fail;
  const std::string path = itemPath(root_, service, account);
  std::optional<std::string> secret = readWhole(path);
  if (!secret) return {kSecNotFound, "", kNotFoundMessage};
  if (inMode(keychain_mode::kLocked)) return {kSecLocked, "", kLockedMessage};
  if (password) return {0, *secret + "\n", ""};
  return {0,
          "keychain: \"login.keychain-db\"\nattributes:\n    \"svce\"<blob>=\"" + service + "\"\n",
          ""};
}

SecurityRun KeychainItems::add(const std::string& service, const std::string& account,
                               const std::string& secret, bool update) {
  if (auto fail = failMode()) return *fail;
  const std::string path = itemPath(root_, service, account);
  const bool there = exists(path);
  if (there && inMode(keychain_mode::kLocked)) return {kSecLocked, "", kLockedMessage};
  if (refuses(service)) return {kSecRefused, "", kRefusedMessage};
  if (there && !update) return {kSecDuplicate, "", kDuplicateMessage};
  if (inMode(keychain_mode::kDropAdds)) return {};
  std::ofstream(path, std::ios::binary | std::ios::trunc) << secret;
  return {};
}

SecurityRun KeychainItems::remove(const std::string& service, const std::string& account) {
  if (auto fail = failMode()) return *fail;
  const std::string path = itemPath(root_, service, account);
  if (!exists(path)) return {kSecNotFound, "", kNotFoundMessage};
  if (inMode(keychain_mode::kLocked)) return {kSecLocked, "", kLockedMessage};
  if (yav::fs::removeFile(path)) return {kSecNotFound, "", kNotFoundMessage};
  return {0, "password has been deleted.\n", ""};
}

bool KeychainItems::refuses(const std::string& service) {
  if (std::optional<std::string> named = readWhole(root_ + "/" + keychain_mode::kRefuseWrites)) {
    if (trim(*named).empty()) return true;
    std::istringstream lines(*named);
    for (std::string line; std::getline(lines, line);) {
      if (line == service) return true;
    }
  }
  const std::string budget = root_ + "/" + keychain_mode::kWritesLeft;
  std::optional<std::string> left = readWhole(budget);
  if (!left) return false;
  const int n = std::atoi(left->c_str());
  if (n <= 0) return true;
  std::ofstream(budget, std::ios::binary | std::ios::trunc) << (n - 1);
  return false;
}

ClaudeOptions ClaudeOptions::of(const KeychainItems& items) {
  return {!items.inMode(keychain_mode::kNoOverflow)};
}

ClaudeWriteResult claudeWrite(KeychainItems& items, const Environment& env,
                              const std::string& credentials, const ClaudeOptions& options) {
  const ClaudeNames names = claudeNames(env);
  StorageLock lock(names.lockFolder());
  if (!lock.error().empty()) return {ClaudeSaved::Nothing, std::nullopt, lock.error()};
  const SecurityRun current = items.find(names.service, names.account, true);
  const bool before = answers(current);

  std::optional<Split> split;
  std::string failure;
  // Without the overflow a long login goes whole, its hex on the command
  // line, which the store does not tell apart from standard input.
  if (options.overflow && claudeAddLine(names, credentials).size() > kClaudeMaxLine) {
    split = splitLogin(names, credentials, nextSlot(current));
    if (!split) failure = "the login is too long for the Keychain";
  }
  if (failure.empty()) {
    SecurityRun run;
    std::string service;
    if (split) {
      service = names.overflowService(split->slot);
      run = items.add(service, names.account, split->blob, true);
    }
    if (run.status == 0) {
      service = names.service;
      run = items.add(service, names.account, split ? split->main : credentials, true);
    }
    if (run.status == 0) {
      // Back in the Keychain, the file would never be read again.
      if (!before) (void)yav::fs::removeFile(names.plaintextFile());
      // The sections' copy on disk, for when the overflow item goes
      // missing; a copy of an older login's would put the wrong ones back.
      std::string backup;
      if (split) {
        backup = names.backupFile(split->key);
        if (yav::atomicfile::write(backup, split->blob, 0600)) backup.clear();
      }
      dropBackups(names, backup);
      return {ClaudeSaved::Keychain, split ? std::optional<char>(split->slot) : std::nullopt, ""};
    }
    failure = failureOf(run);
    // A locked Keychain holds a login that a file would only hide.
    if (run.status == kSecLocked &&
        items.find(service, names.account, false).status != kSecNotFound) {
      return {ClaudeSaved::Nothing, std::nullopt, failure};
    }
  }
  if (std::string err = writePlaintext(names, credentials); !err.empty()) {
    return {ClaudeSaved::Nothing, std::nullopt, failure + "; " + err};
  }
  // An item that answers would be read before the file.
  if (before) {
    items.remove(names.service, names.account);
    items.remove(names.overflowService('a'), names.account);
    items.remove(names.overflowService('b'), names.account);
    dropBackups(names);
  }
  return {ClaudeSaved::PlaintextFile, std::nullopt, failure};
}

ClaudeLogin claudeRead(KeychainItems& items, const Environment& env) {
  const ClaudeNames names = claudeNames(env);
  const SecurityRun main = items.find(names.service, names.account, true);
  if (main.status == kSecLocked)
    return {ClaudeSource::Locked, std::nullopt, false, failureOf(main)};
  if (answers(main)) {
    const std::string text = secretOf(main);
    std::optional<std::string> blob;
    bool restored = false;
    if (std::optional<MemberList> members = objectOf(text)) {
      if (std::optional<Pointer> p = pointerOf(*members)) {
        const std::string service = names.overflowService(p->slot);
        SecurityRun overflow = items.find(service, names.account, true);
        if (overflow.status == 0) {
          blob = secretOf(overflow);
        } else if (overflow.status == kSecNotFound) {
          // Only the backup the key names is put back, and only one that
          // opens with it.
          std::optional<std::string> backup = readWhole(names.backupFile(p->key));
          if (backup && openOverflow(p->key, trim(*backup)) &&
              items.add(service, names.account, *backup, true).status == 0) {
            blob = std::move(backup);
            restored = true;
          }
        }
      }
    }
    ClaudeMerge merged = mergeOverflow(text, blob);
    return {ClaudeSource::Keychain, std::move(merged.login), merged.partial, "", restored};
  }
  if (std::optional<std::string> file = readWhole(names.plaintextFile())) {
    return {ClaudeSource::PlaintextFile, std::move(file), false, ""};
  }
  return {};
}

std::string claudeDelete(KeychainItems& items, const Environment& env) {
  const ClaudeNames names = claudeNames(env);
  std::vector<std::string> errors;
  for (const std::string& service :
       {names.service, names.overflowService('a'), names.overflowService('b')}) {
    SecurityRun run = items.remove(service, names.account);
    if (run.status != 0 && run.status != kSecNotFound) errors.push_back(failureOf(run));
  }
  std::vector<std::string> files = names.backupFiles();
  files.push_back(names.plaintextFile());
  for (const std::string& file : files) {
    if (yav::Error err = yav::fs::removeFile(file); err && !yav::isNotExist(err)) {
      errors.push_back("cannot delete " + file + ": " + err.message());
    }
  }
  return yav::text::join(errors, "; ");
}

ClaudeMerge mergeOverflow(std::string_view mainItem, const std::optional<std::string>& blob) {
  std::optional<MemberList> members = objectOf(mainItem);
  std::optional<Pointer> pointer = members ? pointerOf(*members) : std::nullopt;
  if (!pointer) return {std::string(mainItem), false};
  dropMember(*members, kPointer);
  std::optional<std::string> opened = blob ? openOverflow(pointer->key, trim(*blob)) : std::nullopt;
  std::optional<MemberList> sealed = opened ? objectOf(*opened) : std::nullopt;
  if (!sealed) return {objectText(*members), true};
  std::sort(sealed->begin(), sealed->end());
  for (auto& [name, value] : *sealed) {
    if (name == kPointer) continue;
    auto same = std::find_if(members->begin(), members->end(),
                             [&](const auto& m) { return m.first == name; });
    if (same != members->end()) {
      same->second = std::move(value);
    } else {
      members->emplace_back(std::move(name), std::move(value));
    }
  }
  return {objectText(*members), false};
}

std::optional<std::string> overflowKeyOf(std::string_view mainItem) {
  std::optional<MemberList> members = objectOf(mainItem);
  std::optional<Pointer> pointer = members ? pointerOf(*members) : std::nullopt;
  if (!pointer) return std::nullopt;
  return pointer->key;
}

std::string sealOverflow(std::string_view key, std::string_view json) {
  const std::string k = text::base64Decode(key).value_or(std::string(key));
  const std::string iv = randomBytes(kIV);
  const std::string ciphertext = keystreamXor(k, iv, json);
  return text::base64Encode(iv + ciphertext + tagOf(k, iv, ciphertext));
}

std::optional<std::string> openOverflow(std::string_view key, std::string_view blob) {
  const std::string k = text::base64Decode(key).value_or(std::string(key));
  std::optional<std::string> bytes = text::base64Decode(blob);
  if (!bytes || bytes->size() < kIV + kTag) return std::nullopt;
  const std::string iv = bytes->substr(0, kIV);
  const std::string ciphertext = bytes->substr(kIV, bytes->size() - kIV - kTag);
  if (tagOf(k, iv, ciphertext) != bytes->substr(bytes->size() - kTag)) return std::nullopt;
  return keystreamXor(k, iv, ciphertext);
}

}  // namespace yavtest
