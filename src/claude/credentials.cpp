#include "claude/credentials.hpp"

#include <array>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "credman/credman.hpp"
#include "process/process.hpp"

namespace yav::claude {

namespace {

constexpr std::string_view kJoinedName = "yavKeychainLogin";
constexpr std::array<std::string_view, 2> kSlots = {"a", "b"};
// security's exit status for a locked Keychain (errSecInteractionNotAllowed):
// Claude Code waits for it to be unlocked instead of falling back to a file.
constexpr int kStatusLocked = 36;

keychain::Keychain keychainOf() {
  return keychain::Keychain(keychainProgram());
}

keychain::Item slotItem(const Paths& paths, std::string_view slot) {
  return {paths.keychain.service + "-overflow-" + std::string(slot), paths.keychain.account};
}

// The main item's secret; nullopt when there is no item.
Result<std::optional<std::string>> readItem(const Paths& paths) {
  auto [secret, err] = keychainOf().read(paths.keychain);
  if (isError(err, keychain::ErrNotFound)) return {std::nullopt, {}};
  if (err) return {{}, err};
  return {std::move(secret), {}};
}

// Whether the Keychain holds a login for Claude Code, which otherwise reads
// its plaintext file. Claude Code also passes over an item that is not
// JSON; yav takes such an item for the login all the same, so that a write
// never replaces bytes it has not looked at.
bool answers(const std::optional<std::string>& item) {
  return item && !text::trimSpace(*item).empty();
}

Error removeFile(const std::string& path) {
  Error err = fs::removeFile(path);
  return isNotExist(err) ? Error{} : err;
}

using Backups = std::map<std::string, std::string>;

std::string backupPath(const Paths& paths, std::string_view name) {
  return fs::join({fs::dir(paths.credentials), std::string(kBackupPrefix) + std::string(name)});
}

// Every file whose name starts as Claude Code names its backups of the
// overflow item, whatever follows: a file yav would not carry could be
// another account's sections, left for Claude Code to put back.
Result<Backups> readBackups(const Paths& paths) {
  auto [entries, err] = fs::readDir(fs::dir(paths.credentials));
  if (isNotExist(err)) return {{}, {}};
  if (err) return {{}, err};
  Backups backups;
  for (const fs::DirEntry& entry : entries) {
    if (entry.isDir || !entry.name.starts_with(kBackupPrefix) ||
        entry.name.size() == kBackupPrefix.size()) {
      continue;
    }
    const std::string name = entry.name.substr(kBackupPrefix.size());
    auto [bytes, rerr] = fs::readFile(backupPath(paths, name));
    if (isNotExist(rerr)) continue;
    if (rerr) return {{}, rerr};
    backups.emplace(name, std::move(bytes));
  }
  return {std::move(backups), {}};
}

// Leaves beside the plaintext file the backups of the login that went in:
// its own written, and those of the login before it, which the caller has
// saved with that login, deleted. Either left undone, Claude Code could put
// the wrong sections back into the Keychain.
Error replaceBackups(const Paths& paths, const Backups& wanted) {
  auto [live, err] = readBackups(paths);
  if (err) return makeError<UnsettledError>(err);
  for (const auto& [name, bytes] : wanted) {
    auto found = live.find(name);
    if (found != live.end() && found->second == bytes) continue;
    if (Error werr = atomicfile::write(backupPath(paths, name), bytes, 0600)) {
      return makeError<UnsettledError>(werr);
    }
  }
  for (const auto& [name, bytes] : live) {
    if (wanted.count(name)) continue;
    if (Error rerr = removeFile(backupPath(paths, name))) return makeError<UnsettledError>(rerr);
  }
  return {};
}

// The main item and both overflow slots, as Claude Code deletes its login.
Error removeItems(const Paths& paths) {
  const keychain::Keychain keychain = keychainOf();
  if (Error err = keychain.remove(paths.keychain)) return err;
  for (std::string_view slot : kSlots) {
    if (Error err = keychain.remove(slotItem(paths, slot))) return err;
  }
  return {};
}

// Writes login's items over the login whose main item is before. Claude
// Code puts a new overflow item into the slot its main item does not name,
// so that the login there stays whole until the new main item lands. A
// login from a profile names the slot it was written to, which can be the
// one in use: that slot's sections are read first, to be put back should
// the main item not land.
Error writeItems(const Paths& paths, const KeychainLogin& login,
                 const std::optional<std::string>& before) {
  const keychain::Keychain keychain = keychainOf();
  bool shared = false;
  keychain::Item overflowItem;
  std::optional<std::string> inUse;
  // Puts the shared slot back as it was; cause is what failed.
  auto putBack = [&](Error cause) {
    Error err = inUse ? keychain.writeSealed(overflowItem, *inUse) : keychain.remove(overflowItem);
    return err ? makeError<UnsettledError>(cause) : cause;
  };
  if (login.overflow) {
    const std::string slot = overflowSlot(login.item);
    if (slot.empty()) {
      return newError("the Keychain login's overflow has no slot to go to");
    }
    overflowItem = slotItem(paths, slot);
    shared = answers(before) && overflowSlot(*before) == slot;
    if (shared) {
      auto [sealed, err] = keychain.read(overflowItem);
      if (err && !isError(err, keychain::ErrNotFound)) return err;
      if (!err) inUse = std::move(sealed);
    }
    if (Error err = keychain.writeSealed(overflowItem, *login.overflow)) {
      // A refused write stored nothing.
      return shared && !asKind<keychain::RefusedError>(err) ? putBack(err) : err;
    }
  }
  Error err = keychain.write(paths.keychain, login.item);
  if (!err) return {};
  // security was ended while it wrote: the new main item may be there.
  if (asKind<keychain::NoAnswerError>(err)) return makeError<UnsettledError>(err);
  return shared ? putBack(err) : err;
}

// Whether the login goes to Claude Code's plaintext file instead, as
// Claude Code keeps one the Keychain will not take: after a refusal for good
// (not a locked Keychain), and for a login too long to hand to security on
// its input, which yav never puts on a command line that any user's ps
// shows. Claude Code would split such a login and seal a part of it; yav
// carries no cipher, and the file is where Claude Code reads it.
bool fallsBack(const Error& err) {
  if (asKind<keychain::TooLongError>(err)) return true;
  auto refused = asKind<keychain::RefusedError>(err);
  return refused && refused->status != kStatusLocked;
}

Error writeKeychain(const Paths& paths, std::string_view credentials) {
  auto [before, rerr] = readItem(paths);
  if (rerr) return rerr;
  const KeychainLogin login = splitKeychainLogin(credentials);
  Error err = writeItems(paths, login, before);
  // Sealed sections can only go where Claude Code would find them again,
  // and its plaintext file holds a login whole, which yav never makes.
  if (err && fallsBack(err) && !login.overflow) {
    if (Error merr = fs::mkdirAll(fs::dir(paths.credentials), 0700)) return merr;
    if (Error werr = atomicfile::write(paths.credentials, login.item, 0600)) return werr;
    // An item left in place would still be read first.
    if (answers(before)) {
      if (Error derr = removeItems(paths)) return derr;
    }
    return replaceBackups(paths, login.backups);
  }
  if (err) return err;
  // The backups there were part of what yav read, and so saved by the
  // caller.
  if (Error berr = replaceBackups(paths, login.backups)) return berr;
  // What these removals leave behind is never read, so one that fails is
  // only untidy: the slot not in use holds sections only a replaced main
  // item had the key to, and a file the Keychain stands in for again was
  // the login the caller has made safe already.
  const std::string inUse = login.overflow ? overflowSlot(login.item) : "";
  for (std::string_view slot : kSlots) {
    if (slot != inUse) (void)keychainOf().remove(slotItem(paths, slot));
  }
  if (!answers(before)) (void)removeFile(paths.credentials);
  return {};
}

// --- The Credential Manager, which Claude Code for Windows may keep its
// login in: the manifest's chunks first, else the one item, else the
// plaintext file, as Claude Code reads them.

// The chunks of a login a manifest stands for, read from first on until one
// is missing.
Error removeChunks(const credman::Item& login, std::size_t first) {
  for (std::size_t i = first;; ++i) {
    const credman::Item chunk = credman::chunkItem(login, i);
    auto [blob, err] = credman::read(chunk.target);
    if (err) return err;
    if (!blob) return {};
    if (Error rerr = credman::remove(chunk.target)) return rerr;
  }
}

// A login in the Credential Manager, as its bytes; nullopt when neither the
// manifest nor the one item is there. Chunks that do not make up what
// their manifest says are an error, never no login: yav would otherwise
// write over the only copy of a login it could not read.
Result<std::optional<std::string>> readCredmanItems(const credman::Item& login) {
  auto [manifest, merr] = credman::read(credman::manifestItem(login).target);
  if (merr) return {{}, merr};
  if (manifest) {
    std::optional<credman::Manifest> m = credman::parseManifest(*manifest);
    std::vector<std::string> chunks;
    for (std::size_t i = 0; m && i < m->count; ++i) {
      auto [chunk, cerr] = credman::read(credman::chunkItem(login, i).target);
      if (cerr) return {{}, cerr};
      if (!chunk) break;
      chunks.push_back(std::move(*chunk));
    }
    std::optional<std::string> joined = m ? credman::joinChunks(*m, chunks) : std::nullopt;
    if (!joined) {
      return {{},
              newError("the Credential Manager's chunks of " + login.target +
                       " do not make up the login their manifest names")};
    }
    return {std::move(joined), {}};
  }
  return credman::read(login.target);
}

Error writeCredman(const Paths& paths, std::string_view credentials) {
  const credman::Item& login = paths.credman;
  auto [before, rerr] = readCredmanItems(login);
  if (rerr) return rerr;
  const credman::Split split = credman::splitLogin(credentials);
  if (split.single) {
    if (Error err = credman::write(login, *split.single)) return err;
    // The manifest goes first: while it is there, it is what is read.
    if (Error err = credman::remove(credman::manifestItem(login).target)) return err;
    (void)removeChunks(login, 0);
  } else {
    for (std::size_t i = 0; i < split.chunks.size(); ++i) {
      if (Error err = credman::write(credman::chunkItem(login, i), split.chunks[i])) return err;
    }
    if (Error err = credman::write(credman::manifestItem(login), split.manifest)) return err;
    (void)credman::remove(login.target);
    (void)removeChunks(login, split.chunks.size());
  }
  // As Claude Code does once its login has moved out of the plaintext file:
  // the caller has made that file's login safe already.
  if (!answers(before)) (void)removeFile(paths.credentials);
  return {};
}

}  // namespace

bool inCredman(const Paths& paths) {
  if (paths.credman.target.empty()) return false;
  // With no item, Claude Code reads the plaintext file whatever its feature
  // says, and so does yav, which then has no need to read a config that
  // Claude Code may be rewriting; only the variable sends a write into the
  // Credential Manager before Claude Code has made an item there.
  auto [item, err] = readCredmanItems(paths.credman);
  if (err) return true;
  if (!item) return credmanForced();
  // A config held open now: the item tells that the storage is on, as
  // Claude Code writes none otherwise.
  return credmanOn(paths.config).value_or(true);
}

std::string joinKeychainLogin(const KeychainLogin& login) {
  if (!login.overflow && login.backups.empty()) return login.item;
  // Hex keeps any bytes exactly, whatever the items hold.
  json::Writer out;
  out.beginObject().key(kJoinedName).beginObject();
  out.key("item").string(text::hexEncode(login.item));
  if (login.overflow) out.key("overflow").string(text::hexEncode(*login.overflow));
  if (!login.backups.empty()) {
    out.key("backups").beginObject();
    for (const auto& [name, bytes] : login.backups) out.key(name).string(text::hexEncode(bytes));
    out.endObject();
  }
  return out.endObject().endObject().text();
}

KeychainLogin splitKeychainLogin(std::string_view credentials) {
  KeychainLogin alone{std::string(credentials), std::nullopt};
  // Most logins are no join, and are told so without parsing.
  if (!credentials.starts_with("{\"" + std::string(kJoinedName) + "\"")) return alone;
  auto [outer, err] = json::decodeObject(credentials);
  if (err || outer.size() != 1) return alone;
  auto [parts, perr] = json::decodeObject(outer.begin()->second);
  if (perr || !parts.count("item")) return alone;
  auto hexOf = [](const std::string& value) {
    return text::hexDecode(json::decodeString(value).value_or("?"));
  };
  KeychainLogin login;
  std::optional<std::string> item = hexOf(parts["item"]);
  if (!item) return alone;
  login.item = std::move(*item);
  for (const auto& [name, value] : parts) {
    if (name == "item") continue;
    if (name == "overflow") {
      login.overflow = hexOf(value);
      if (!login.overflow) return alone;
    } else if (name == "backups") {
      auto [backups, berr] = json::decodeObject(value);
      if (berr || backups.empty()) return alone;
      for (const auto& [file, bytes] : backups) {
        std::optional<std::string> decoded = hexOf(bytes);
        if (!decoded || file.empty()) return alone;
        login.backups.emplace(file, std::move(*decoded));
      }
    } else {
      return alone;
    }
  }
  // A join holds more than the main item, or it is that item's own text.
  if (!login.overflow && login.backups.empty()) return alone;
  return login;
}

std::string overflowSlot(std::string_view item) {
  // As Claude Code takes the pointer: an object whose slot is one of its
  // two and whose key is a string.
  const json::ObjectView pointer =
      json::objectOf(json::memberOf(json::objectOf(text::trimSpace(item)), "keychainOverflow"));
  if (json::kindOf(json::memberOf(pointer, "key")) != json::Kind::String) return {};
  const std::string name = json::stringOf(json::memberOf(pointer, "slot"));
  for (std::string_view s : kSlots) {
    if (name == s) return name;
  }
  return {};
}

Result<std::optional<std::string>> readCredentials(const Paths& paths) {
  if (inCredman(paths)) {
    auto [item, err] = readCredmanItems(paths.credman);
    if (err) return {{}, err};
    if (answers(item)) return {std::move(item), {}};
    auto [data, ferr] = fs::readFile(paths.credentials);
    if (isNotExist(ferr)) return {std::move(item), {}};
    if (ferr) return {{}, ferr};
    return {std::move(data), {}};
  }
  if (inKeychain(paths)) {
    auto [item, err] = readItem(paths);
    if (err) return {{}, err};
    KeychainLogin login;
    const bool inItem = answers(item);
    bool inFile = false;
    if (inItem) {
      login.item = *item;
      if (const std::string slot = overflowSlot(login.item); !slot.empty()) {
        auto [sealed, serr] = keychainOf().read(slotItem(paths, slot));
        // Claude Code then reads the main item's sections alone, or those
        // of a backup it puts back, and so does yav: that is the login as
        // it stands.
        if (serr && !isError(serr, keychain::ErrNotFound)) return {{}, serr};
        if (!serr) login.overflow = std::move(sealed);
      }
    } else {
      // No login in the Keychain: Claude Code reads its plaintext file. An
      // empty item is still told of where there is no file either.
      auto [data, ferr] = fs::readFile(paths.credentials);
      if (ferr && !isNotExist(ferr)) return {{}, ferr};
      inFile = !ferr;
      if (inFile) {
        login.item = std::move(data);
      } else if (item) {
        login.item = *item;
      }
    }
    auto [backups, berr] = readBackups(paths);
    if (berr) return {{}, berr};
    login.backups = std::move(backups);
    // Backups whose login is gone are no login, but bytes that exist
    // nowhere else all the same: they come with what there is, so that
    // whatever replaces it keeps them first.
    if (!inItem && !inFile && login.backups.empty()) return {std::move(item), {}};
    return {joinKeychainLogin(login), {}};
  }
  auto [data, err] = fs::readFile(paths.credentials);
  if (isNotExist(err)) return {std::nullopt, {}};
  if (err) return {{}, err};
  return {std::move(data), {}};
}

std::string strayKeychainProgram(const Paths& paths) {
  if (!inKeychain(paths)) return {};
  auto [found, err] = process::findProgram("security");
  if (err || found == keychainProgram() || fs::sameFile(found, keychainProgram())) return {};
  return found;
}

Result<bool> hasCredentials(const Paths& paths) {
  if (inCredman(paths)) {
    auto [item, err] = readCredmanItems(paths.credman);
    if (err) return {false, err};
    return {item.has_value() || fs::exists(paths.credentials), {}};
  }
  if (inKeychain(paths)) {
    auto [exists, err] = keychainOf().exists(paths.keychain);
    if (err) return {false, err};
    if (exists || fs::exists(paths.credentials)) return {true, {}};
    auto [backups, berr] = readBackups(paths);
    if (berr) return {false, berr};
    return {!backups.empty(), {}};
  }
  return {fs::exists(paths.credentials), {}};
}

Error writeCredentials(const Paths& paths, std::string_view credentials, bool durable) {
  if (inCredman(paths)) return writeCredman(paths, credentials);
  if (inKeychain(paths)) return writeKeychain(paths, credentials);
  if (!durable) return atomicfile::writeCopy(paths.credentials, credentials, 0600);
  return atomicfile::write(paths.credentials, credentials, 0600);
}

Error removeCredentials(const Paths& paths) {
  if (inCredman(paths)) {
    auto [item, err] = readCredmanItems(paths.credman);
    if (err) return err;
    // As with the Keychain, a plaintext file behind a login in the items is
    // left alone: its bytes may be nowhere else.
    if (!answers(item)) {
      if (Error ferr = removeFile(paths.credentials)) return ferr;
    }
    if (Error merr = credman::remove(credman::manifestItem(paths.credman).target)) return merr;
    if (Error cerr = removeChunks(paths.credman, 0)) return cerr;
    return credman::remove(paths.credman.target);
  }
  if (inKeychain(paths)) {
    auto [item, err] = readItem(paths);
    if (err) return err;
    // Only what Claude Code reads goes: a plaintext file behind a login in
    // the Keychain is left for whatever reads it next to take care of.
    if (!answers(item)) {
      if (Error ferr = removeFile(paths.credentials)) return ferr;
    }
    if (Error ierr = removeItems(paths)) return ierr;
    // The backups go with the login they were read with.
    auto [backups, berr] = readBackups(paths);
    if (berr) return berr;
    for (const auto& [name, bytes] : backups) {
      if (Error rerr = removeFile(backupPath(paths, name))) return rerr;
    }
    return {};
  }
  return removeFile(paths.credentials);
}

}  // namespace yav::claude
