#include "profile/store.hpp"

#include <algorithm>
#include <string_view>

#include "atomicfile/atomicfile.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/text.hpp"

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

std::string NotFoundError::message() const {
  return text::format("no such profile %q", {Name});
}

std::string InvalidNameError::message() const {
  return text::format(
      "invalid name %q: use up to 64 letters, digits or . _ - @ +, not starting with -", {Name});
}

std::string AmbiguousNameError::message() const {
  return text::format("%q matches several profiles (%s); type more characters",
                      {Input, text::join(Matches, ", ")});
}

Error ValidateName(const std::string& name) {
  if (validName(name)) return {};
  return makeError<InvalidNameError>(name);
}

std::string Store::profilesDir() const {
  return fs::join({root_, "profiles"});
}

std::string Store::profileDir(const std::string& name) const {
  return fs::join({root_, "profiles", name});
}

Result<std::vector<Profile>> Store::List() const {
  auto [entries, err] = fs::readDir(profilesDir());
  if (err) {
    if (isNotExist(err)) return {{}, {}};
    return {{}, err};
  }
  std::vector<Profile> profiles;
  for (const fs::DirEntry& entry : entries) {
    // The folder itself and its parent are no profiles, whatever the listing
    // reports; Load would join them into a path outside profiles.
    if (!entry.isDir || entry.name == "." || entry.name == "..") continue;
    // A half-written or hand-made folder must not hide the other profiles.
    auto [login, lerr] = Load(entry.name);
    if (lerr) continue;
    profiles.push_back({entry.name, login.AccountInfo(), login.TokenInfo()});
  }
  // std::string compares its bytes as unsigned, so upper case sorts first.
  std::sort(profiles.begin(), profiles.end(),
            [](const Profile& a, const Profile& b) { return a.Name < b.Name; });
  return {std::move(profiles), {}};
}

Result<claude::Session> Store::Load(const std::string& name) const {
  std::string dir = profileDir(name);
  auto [credentials, err] = fs::readFile(fs::join({dir, "credentials.json"}));
  if (err) {
    if (isNotExist(err)) return {{}, makeError<NotFoundError>(name)};
    return {{}, err};
  }
  auto [account, aerr] = fs::readFile(fs::join({dir, "account.json"}));
  if (aerr) return {{}, aerr};
  return {claude::Session{std::move(credentials), std::move(account)}, {}};
}

// yav's folders that hold credentials admit only the user, even when they
// were made, or opened up, by something else before.
Error Store::tightenAll(std::initializer_list<std::string> dirs) const {
  for (const std::string& dir : dirs) {
    if (Error err = fs::tighten(dir, 0700)) return err;
  }
  return {};
}

Error Store::Save(const std::string& name, const claude::Session& login) const {
  if (Error err = ValidateName(name)) return err;
  std::string dir = profileDir(name);
  if (Error err = fs::mkdirAll(dir, 0700)) return err;
  if (Error err = tightenAll({root_, profilesDir(), dir})) return err;
  if (Error err = atomicfile::Write(fs::join({dir, "credentials.json"}), login.Credentials, 0600)) {
    return err;
  }
  return atomicfile::Write(fs::join({dir, "account.json"}), login.OAuthAccount, 0600);
}

Error Store::Remove(const std::string& name) const {
  if (Error err = ValidateName(name)) return err;
  return fs::removeAll(profileDir(name));
}

Store::Found Store::FindByUUID(const std::string& id) const {
  // An account without an id must not match the profiles that lack one too.
  if (id.empty()) return {};
  auto [profiles, err] = List();
  if (err) return {};
  for (const Profile& p : profiles) {
    if (p.Account.UUID == id) return {p.Name, true};
  }
  return {};
}

Result<std::string> Store::Resolve(const std::string& input) const {
  // Every name starts with the empty text: it would pick the only profile,
  // or list them all as a choice.
  if (input.empty()) return {{}, makeError<InvalidNameError>(input)};
  auto [profiles, err] = List();
  if (err) return {{}, err};
  std::string lowerInput = text::toLower(input);
  std::vector<std::string> matches;
  for (const Profile& p : profiles) {
    // A full name always wins, so that "work" stays reachable beside "work2".
    if (p.Name == input) return {p.Name, {}};
    if (text::toLower(p.Name).starts_with(lowerInput)) matches.push_back(p.Name);
  }
  if (matches.size() == 1) return {matches.front(), {}};
  if (matches.size() > 1) return {{}, makeError<AmbiguousNameError>(input, std::move(matches))};
  return {{}, makeError<NotFoundError>(input)};
}

Error Store::BackupOnce(const std::string& credentialsPath,
                        const std::string& claudeConfigPath) const {
  std::string dir = fs::join({root_, "backup"});
  // The folder marks the attempt, not its success: the backup must show the
  // files as they were before this program first changed them, so a later
  // call never fills in a copy that was missing.
  if (fs::exists(dir)) return {};
  if (Error err = fs::mkdirAll(dir, 0700)) return err;
  if (Error err = tightenAll({root_, dir})) return err;
  const std::pair<const std::string&, const char*> copies[] = {
      {credentialsPath, ".credentials.json"},
      {claudeConfigPath, ".claude.json"},
  };
  for (const auto& [from, to] : copies) {
    auto [data, err] = fs::readFile(from);
    if (err) {
      if (isNotExist(err)) continue;
      return err;
    }
    if (Error werr = atomicfile::Write(fs::join({dir, to}), data, 0600)) return werr;
  }
  return {};
}

Store NewStore(std::string root) {
  return Store(std::move(root));
}

Result<Store> DefaultStore() {
  auto [home, err] = env::homeDir();
  if (err) return {Store(""), err};
  return {Store(fs::join({home, ".yavhome"})), {}};
}

}  // namespace yav::profile
