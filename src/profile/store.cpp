#include "profile/store.hpp"

#include <algorithm>
#include <string_view>

#include "atomicfile/atomicfile.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "claude/config_file.hpp"
#include "claude/credentials.hpp"

namespace yav::profile {

namespace {

constexpr std::size_t kMaxNameLength = 64;

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '@' || c == '+' || c == '-';
}

// A name becomes a folder name under profiles: no separator, no drive, no
// "." or ".." may get through, and a leading '-' would read as a flag.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (!std::all_of(name.begin(), name.end(), isNameChar)) return false;
  if (name.front() == '-') return false;
  return name.find_first_not_of('.') != std::string_view::npos;
}

}  // namespace

bool isDeviceName(std::string_view name) {
  std::string stem = text::toLower(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

InvalidNameError::Why unportableName(std::string_view name) {
  using Why = InvalidNameError::Why;
  if (isDeviceName(name)) return Why::Device;
  if (text::toLower(name).starts_with(".yav")) return Why::OwnFile;
  if (name.ends_with('.')) return Why::TrailingDot;
  return Why::Rules;
}

std::string NotFoundError::message() const {
  return text::format("no such profile %q", {name});
}

std::string InvalidNameError::message() const {
  switch (why) {
    case Why::Device:
      return text::format("invalid name %q: Windows keeps it for a device; choose another", {name});
    case Why::OwnFile:
      return text::format("invalid name %q: yav keeps files of its own by names starting with .yav",
                          {name});
    case Why::TrailingDot:
      return text::format("invalid name %q: Windows drops the dot at its end", {name});
    case Why::Rules:
      break;
  }
  return text::format(
      "invalid name %q: use up to 64 letters, digits or . _ - @ +, not starting with -", {name});
}

std::string AmbiguousNameError::message() const {
  return text::format("%q matches several profiles (%s); type more characters",
                      {input, text::join(matches, ", ")});
}

Error validateName(const std::string& name) {
  if (validName(name)) return {};
  return makeError<InvalidNameError>(name);
}

std::string Store::profilesDir() const {
  return fs::join({root_, "profiles"});
}

std::string Store::profileDir(const std::string& name) const {
  return fs::join({root_, "profiles", name});
}

Result<std::vector<std::string>> Store::folders() const {
  auto [entries, err] = fs::readDir(profilesDir());
  if (err) {
    if (isNotExist(err)) return {{}, {}};
    return {{}, err};
  }
  std::vector<std::string> names;
  for (const fs::DirEntry& entry : entries) {
    // The folder itself and its parent are no profiles, whatever the listing
    // reports; load would join them into a path outside profiles.
    if (entry.isDir && entry.name != "." && entry.name != "..") names.push_back(entry.name);
  }
  // std::string compares its bytes as unsigned, so upper case sorts first.
  std::sort(names.begin(), names.end());
  return {std::move(names), {}};
}

Result<std::vector<std::string>> Store::names() const {
  auto [folders, err] = this->folders();
  if (err) return {{}, err};
  std::vector<std::string> names;
  for (std::string& name : folders) {
    // A half-written or hand-made folder must not hide the other profiles.
    const std::string dir = profileDir(name);
    if (fs::exists(fs::join({dir, "credentials.json"})) &&
        fs::exists(fs::join({dir, "account.json"}))) {
      names.push_back(std::move(name));
    }
  }
  return {std::move(names), {}};
}

Result<std::vector<Profile>> Store::list() const {
  auto [folders, err] = this->folders();
  if (err) return {{}, err};
  std::vector<Profile> profiles;
  for (const std::string& name : folders) {
    // A half-written or hand-made folder must not hide the other profiles.
    // A file that is there but cannot be read is another matter: leaving its
    // profile out would have the account taken for one without a profile.
    auto [login, lerr] = load(name);
    if (asKind<NotFoundError>(lerr) || isNotExist(lerr)) continue;
    if (lerr) return {{}, lerr};
    profiles.push_back({name, login.accountInfo(), login.tokenInfo(),
                        claude::shapeOf(login.credentials) == claude::Shape::Empty});
  }
  return {std::move(profiles), {}};
}

Result<claude::Login> Store::load(const std::string& name) const {
  std::string dir = profileDir(name);
  auto [credentials, err] = fs::readFile(fs::join({dir, "credentials.json"}));
  if (err) {
    if (isNotExist(err)) return {{}, makeError<NotFoundError>(name)};
    return {{}, err};
  }
  auto [account, aerr] = fs::readFile(fs::join({dir, "account.json"}));
  if (aerr) return {{}, aerr};
  return {claude::Login{std::move(credentials), std::move(account)}, {}};
}

// yav's folders that hold credentials admit only the user, even when they
// were made, or opened up, by something else before.
Error Store::tightenAll(std::initializer_list<std::string> dirs) const {
  for (const std::string& dir : dirs) {
    if (Error err = fs::tighten(dir, 0700)) return err;
  }
  return {};
}

Error Store::save(const std::string& name, const claude::Login& login) const {
  if (Error err = validateName(name)) return err;
  std::string dir = profileDir(name);
  if (Error err = fs::mkdirAll(dir, 0700)) return err;
  if (Error err = tightenAll({root_, profilesDir(), dir})) return err;
  if (Error err = atomicfile::write(fs::join({dir, "credentials.json"}), login.credentials, 0600)) {
    return err;
  }
  return atomicfile::write(fs::join({dir, "account.json"}), login.oauthAccount, 0600);
}

Error Store::remove(const std::string& name) const {
  if (Error err = validateName(name)) return err;
  return fs::removeAll(profileDir(name));
}

Result<Store::Found> Store::findByAccount(const std::string& id) const {
  // An account without an id must not match the profiles that lack one too.
  if (id.empty()) return {};
  auto [profiles, err] = list();
  if (err) return {{}, err};
  for (const Profile& p : profiles) {
    if (p.account.id() == id) return {{p.name, true}, {}};
  }
  return {};
}

std::string Store::keptDir() const {
  return fs::join({root_, "kept"});
}

namespace {

constexpr std::string_view kCredentials = "credentials.json";

// A copy kept beside a profile's credentials, or in the kept folder:
// "credentials.<date>[-n].json".
bool isKeptCopy(std::string_view name) {
  return name != kCredentials && name.starts_with("credentials.") && name.ends_with(".json");
}

// Whether a file in dir that the filter admits holds exactly data.
template <class Filter>
Result<bool> holdsIn(const std::string& dir, const std::string& data, Filter admit) {
  auto [entries, err] = fs::readDir(dir);
  if (err) return {false, isNotExist(err) ? Error{} : err};
  for (const fs::DirEntry& entry : entries) {
    if (entry.isDir || !admit(entry.name)) continue;
    auto [held, rerr] = fs::readFile(fs::join({dir, entry.name}));
    if (rerr && !isNotExist(rerr)) return {false, rerr};
    if (!rerr && held == data) return {true, {}};
  }
  return {false, {}};
}

}  // namespace

Result<bool> Store::holds(const std::string& credentials) const {
  auto [entries, err] = fs::readDir(profilesDir());
  if (err && !isNotExist(err)) return {false, err};
  for (const fs::DirEntry& entry : entries) {
    if (!entry.isDir || entry.name == "." || entry.name == "..") continue;
    auto [held, herr] = holdsIn(profileDir(entry.name), credentials, [](std::string_view name) {
      return name == kCredentials || isKeptCopy(name);
    });
    if (herr || held) return {held, herr};
  }
  return holdsIn(keptDir(), credentials, isKeptCopy);
}

// Kept copies are never replaced: each gets a name of its own, dated so that
// the person can tell them apart.
Result<std::string> Store::keepIn(const std::string& dir, const std::string& stem,
                                  const std::string& credentials) const {
  if (Error err = fs::mkdirAll(dir, 0700)) return {{}, err};
  if (Error err = tightenAll({root_, dir})) return {{}, err};
  std::string base = stem + "." + timeutil::utcDate(timeutil::now());
  std::string path = fs::join({dir, base + ".json"});
  for (int n = 2; fs::exists(path); ++n) {
    path = fs::join({dir, base + "-" + std::to_string(n) + ".json"});
  }
  if (Error err = atomicfile::write(path, credentials, 0600)) return {{}, err};
  return {path, {}};
}

Result<std::string> Store::keepSettings(const std::string& text) const {
  return keepIn(keptDir(), "settings", text);
}

Result<std::string> Store::keep(const std::string& credentials) const {
  return keepIn(keptDir(), "credentials", credentials);
}

Result<std::string> Store::keepFor(const std::string& name, const std::string& credentials) const {
  return keepIn(keptDir(), "credentials." + name, credentials);
}

Result<std::string> Store::keepPrevious(const std::string& name,
                                        const std::string& replacement) const {
  std::string dir = profileDir(name);
  auto [previous, err] = fs::readFile(fs::join({dir, kCredentials}));
  if (isNotExist(err)) return {};
  if (err) return {{}, err};
  if (previous == replacement) return {};
  if (auto [held, herr] = holdsIn(dir, previous, isKeptCopy); herr || held) return {{}, herr};
  return keepIn(dir, "credentials", previous);
}

Result<std::string> Store::resolve(const std::string& input) const {
  // Every name starts with the empty text: it would pick the only profile,
  // or list them all as a choice.
  if (input.empty()) return {{}, makeError<InvalidNameError>(input)};
  // Names alone: a home of a thousand profiles is not read to find one.
  auto [names, err] = this->names();
  if (err) return {{}, err};
  std::string lowerInput = text::toLower(input);
  std::vector<std::string> matches;
  for (const std::string& name : names) {
    // A full name always wins, so that "work" stays reachable beside "work2".
    if (name == input) return {name, {}};
    if (text::toLower(name).starts_with(lowerInput)) matches.push_back(name);
  }
  if (matches.size() == 1) return {matches.front(), {}};
  if (matches.size() > 1) return {{}, makeError<AmbiguousNameError>(input, std::move(matches))};
  return {{}, makeError<NotFoundError>(input)};
}

Error Store::backupOnce(const claude::Paths& claude) const {
  std::string dir = fs::join({root_, "backup"});
  if (fs::exists(dir)) return {};
  struct Copy {
    const char* to;
    std::string data;
    bool present = false;
  };
  Copy copies[] = {{".credentials.json", {}, false}, {".claude.json", {}, false}};
  auto [credentials, cerr] = claude::readCredentials(claude);
  if (cerr) return cerr;
  copies[0].present = credentials.has_value();
  copies[0].data = std::move(credentials).value_or("");
  // A config past what yav reads is not copied either: the switch that
  // asked for the backup stops there, as it would at the config.
  auto [config, ferr] = fs::readFileBytes(claude.config, claude::kMaxConfigSize);
  if (ferr && !isNotExist(ferr)) return ferr;
  copies[1].present = !ferr;
  copies[1].data = std::string(config.view());
  // A damaged credentials file is no copy of a login: the backup waits for
  // a run that finds a whole one.
  if (copies[0].present) {
    claude::Shape shape = claude::shapeOf(copies[0].data);
    if (shape == claude::Shape::Empty || shape == claude::Shape::Damaged) return {};
  }
  // The copies are made in a folder of their own that becomes the backup
  // only once both are whole, so that a run cut off halfway is made up for
  // by the next one; after that the backup never changes.
  std::string partial = fs::join({root_, "backup.partial"});
  Error err = [&]() -> Error {
    if (Error rerr = fs::removeAll(partial)) return rerr;
    if (Error merr = fs::mkdirAll(partial, 0700)) return merr;
    if (Error terr = tightenAll({root_, partial})) return terr;
    for (const Copy& copy : copies) {
      if (!copy.present) continue;
      if (Error werr = atomicfile::write(fs::join({partial, copy.to}), copy.data, 0600)) {
        return werr;
      }
    }
    return fs::rename(partial, dir);
  }();
  if (err) (void)fs::removeAll(partial);
  return err;
}

Store newStore(std::string root) {
  return Store(std::move(root));
}

Result<Store> defaultStore() {
  auto [home, err] = env::homeDir();
  if (err) return {Store(""), err};
  return {Store(fs::join({home, ".yavhome"})), {}};
}

}  // namespace yav::profile
