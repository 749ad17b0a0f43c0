#include "session/session.hpp"

#include <chrono>
#include <set>
#include <thread>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "claude/credentials.hpp"
#include "claude/session.hpp"
#include "session/platform.hpp"

namespace yav::session {

std::string RunningError::message() const {
  return text::format("%s is in use by a running 'yav run' or 'yav shell'; end that session first",
                      {Name});
}

std::string LiveRunningError::message() const {
  return text::format(
      "%s, the live account, is in use by a running 'yav run' or 'yav shell'; end that session "
      "first, or use 'yav run %s'",
      {Name, Other});
}

std::string FolderError::message() const {
  return text::format("cannot prepare the session folder %s: %s", {Path, Err.message()});
}

namespace {

constexpr std::string_view kLockFile = ".yav-session.lock";
// The version of the main config last carried over into the folder.
constexpr std::string_view kCarriedFile = ".yav-carried";

std::string lockPath(const std::string& folder) {
  return fs::join({folder, kLockFile});
}

// A running session's two locks: the one that starts, joins and ends it
// under yav's run lock, and the one for looks from outside it.
struct Place {
  std::string lock;
  std::string look;
};

Place placeOf(const std::string& folder) {
  return {lockPath(folder), fs::join({folder, ".yav-session.look"})};
}

Place livePlace(const profile::Store& store) {
  return {fs::join({Root(store), ".yav-live.lock"}), fs::join({Root(store), ".yav-live.look"})};
}

// Under the run lock: whether a process holds the place; idle when the lock
// file is not there at all. Nobody else takes the lock alone, so a failed
// try means a holder.
bool busy(const Place& place) {
  if (!fs::exists(place.lock)) return false;
  auto [alone, err] = lock::TryRun(place.lock, lock::Share::Exclusive);
  return err || !alone.held();
}

bool busy(const std::string& folder) {
  return busy(placeOf(folder));
}

// Without a lock: the same look, at the other file. Another look holds that
// alone for a moment; a holder keeps it through a few tries.
bool seen(const Place& place) {
  if (!fs::exists(place.look)) return false;
  for (int tries = 3;; --tries) {
    auto [alone, err] = lock::TryRun(place.look, lock::Share::Exclusive);
    if (err) return true;
    if (alone.held()) return false;
    if (tries == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Under the run lock: both locks of the place, shared, for a process that
// starts or joins it. Only a look can hold the look file alone, and only
// for a moment.
Result<std::vector<lock::RunLock>> hold(const Place& place) {
  std::vector<lock::RunLock> holds;
  auto [shared, err] = lock::TryRun(place.lock, lock::Share::Shared);
  if (err) return {{}, err};
  if (!shared.held()) return {{}, newError("its lock is held alone")};
  holds.push_back(std::move(shared));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto [look, lerr] = lock::TryRun(place.look, lock::Share::Shared);
    if (lerr) return {{}, lerr};
    if (look.held()) {
      holds.push_back(std::move(look));
      return {std::move(holds), {}};
    }
    if (std::chrono::steady_clock::now() > until) return {{}, newError("its lock is held alone")};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The session folders that exist, by profile name.
std::vector<std::string> folderNames(const profile::Store& store) {
  std::vector<std::string> names;
  auto [entries, err] = fs::readDir(Root(store));
  if (err) return names;
  for (const fs::DirEntry& e : entries) {
    if (e.isDir && !profile::ValidateName(e.name)) names.push_back(e.name);
  }
  return names;
}

sync::Files filesIn(const sync::Files& main, const std::string& folder) {
  sync::Files files = main;
  files.paths = claude::PathsIn(folder);
  return files;
}

// Adds to the session config's member (an object) each entry of the main
// config's that it lacks, as pick makes it ("" leaves the entry out): what
// the person set up once holds in every session, and what a session
// changed stays. The main config is only read, and can hold many
// thousands of projects.
Error mergeMissing(json::Object& session, const json::ObjectView& main, const std::string& member,
                   const std::function<std::string(std::string_view raw)>& pick) {
  auto from = main.find(member);
  if (from == main.end() || json::kindOf(from->second) != json::Kind::Object) return {};
  json::Object target;
  if (auto it = session.find(member); it != session.end()) {
    // A member the person made into something else is theirs to keep.
    if (json::kindOf(it->second) != json::Kind::Object) return {};
    auto [had, terr] = json::decodeObject(it->second);
    if (terr) return {};
    target = std::move(had);
  }
  bool added = false;
  Error serr = json::skimMembers(from->second, [&](std::string_view rawName, std::string_view raw) {
    std::string value = pick(raw);
    if (value.empty() || json::validate(value)) return;
    auto name = json::decodeString(rawName);
    if (!name || target.count(*name) != 0) return;
    target[*name] = std::move(value);
    added = true;
  });
  if (serr || !added) return {};
  auto [text, err] = claude::encodeJSON(target);
  if (err) return err;
  session[member] = std::move(text);
  return {};
}

// Only the person's answer to the folder-trust question goes into a
// session: the rest of a project's entry is that folder's own history.
std::string trustOnly(std::string_view raw) {
  // Most entries can be passed over without being split: the member is
  // nowhere in their text.
  if (raw.find("\"hasTrustDialogAccepted\"") == std::string_view::npos) return {};
  if (json::kindOf(raw) != json::Kind::Object) return {};
  bool trusted = false;
  Error err = json::skimMembers(raw, [&](std::string_view name, std::string_view value) {
    if (name == "\"hasTrustDialogAccepted\"") trusted = value == "true";
  });
  return !err && trusted ? "{\"hasTrustDialogAccepted\": true}" : "";
}

// The person's main config, read once and only looked at.
struct MainConfig {
  std::string version;  // fs::versionOf, taken before it was read
  fs::Bytes bytes;
  json::ObjectView members;  // views into bytes; empty when unreadable
};

void readMain(const claude::Paths& paths, MainConfig& main) {
  main.version = fs::versionOf(paths.Config);
  // A main config that cannot be read only means nothing to carry over.
  auto [data, err] = fs::readFileBytes(paths.Config);
  if (err) return;
  main.bytes = std::move(data);
  std::string_view text = main.bytes.view();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (auto [members, serr] = json::skimObjectView(text); !serr) main.members = std::move(members);
}

// What the person answered and set up in the main config that a session
// needs as well: the theme, the folders they trusted, their MCP servers.
Error carryOverMain(json::Object& config, const json::ObjectView& mainConfig) {
  if (auto it = mainConfig.find("theme");
      it != mainConfig.end() && config.count("theme") == 0 && !json::validate(it->second)) {
    config["theme"] = std::string(it->second);
  }
  if (Error err = mergeMissing(config, mainConfig, "projects", trustOnly)) return err;
  return mergeMissing(config, mainConfig, "mcpServers",
                      [](std::string_view raw) { return std::string(raw); });
}

// The session's config: the account, and what Claude Code asks on its first
// start in a folder, answered as the person answered it in the main one.
Error writeConfig(const claude::Paths& session, const json::ObjectView& mainConfig,
                  const std::string& account) {
  auto [config, err] = claude::readConfig(session.Config);
  if (err) return err;
  const json::Object before = config;
  config["oauthAccount"] = account;
  // Onboarding is over for anyone with a saved login.
  if (config.count("hasCompletedOnboarding") == 0) config["hasCompletedOnboarding"] = "true";
  if (Error cerr = carryOverMain(config, mainConfig)) return cerr;
  if (config == before) return {};
  auto [text, terr] = claude::encodeJSON(config);
  if (terr) return terr;
  return atomicfile::Write(session.Config, text, 0600);
}

// Links each of the person's settings that the folder lacks. What is there
// already, even a link whose target is gone, is left as it is.
Error shareSettings(const std::string& mainFolder, const std::string& folder) {
  auto [entries, err] = fs::readDir(folder);
  if (err) return err;
  std::set<std::string> present;
  for (const fs::DirEntry& e : entries) present.insert(e.name);
  for (const std::string& name : SharedSettings()) {
    if (present.count(name) != 0) continue;
    std::string source = fs::join({mainFolder, name});
    if (!fs::exists(source)) continue;
    auto [made, serr] = detail::shareSetting(source, fs::join({folder, name}), fs::isDir(source));
    (void)made;
    if (serr) return serr;
  }
  return {};
}

// Puts the profile's login into the idle folder, with everything Claude
// Code needs to start there as the person knows it.
Error prepare(const sync::Files& files, const std::string& name, const std::string& folder,
              const claude::Session& login, const MainConfig& main, const sync::NameCheck& check) {
  claude::Paths paths = claude::PathsIn(folder);
  // Tokens left by a session that was cut off go home before any others
  // come in.
  if (Error err = sync::Retire(filesIn(files, folder), name, check)) return err;
  if (Error err = shareSettings(fs::dir(files.paths.Credentials), folder)) {
    return makeError<FolderError>(folder, err);
  }
  // What the main config holds was carried over already when it has not
  // changed since, and the folder's config is still there: a main config
  // of megabytes is then not gone through twice.
  const std::string carried = fs::join({folder, kCarriedFile});
  bool current = !main.version.empty() && fs::exists(paths.Config) &&
                 fs::readFile(carried).value == main.version;
  // The account first: credentials beside another account's name would be
  // filed under that account by the next recovery.
  static const json::ObjectView nothing;
  if (Error err = writeConfig(paths, current ? nothing : main.members, login.OAuthAccount)) {
    return err;
  }
  if (!current && !main.version.empty()) {
    // Only a hint: a lost one costs another look.
    (void)atomicfile::WriteCopy(carried, main.version, 0600);
  }
  // The profile holds the same bytes on disk already.
  return claude::WriteCredentials(paths, login.Credentials, false);
}

}  // namespace

std::string Root(const profile::Store& store) {
  return fs::join({store.Root(), "sessions"});
}

std::string Folder(const profile::Store& store, const std::string& name) {
  return fs::join({Root(store), name});
}

std::string NameOf(const profile::Store& store, const std::string& dir) {
  if (dir.empty()) return {};
  std::string clean = fs::clean(dir);
  std::string root = fs::clean(Root(store));
  if (fs::dir(clean) != root || clean.size() <= root.size() + 1) return {};
  std::string name = clean.substr(root.size() + 1);
  return profile::ValidateName(name) ? std::string() : name;
}

bool Running(const profile::Store& store, const std::string& name) {
  return busy(Folder(store, name));
}

bool LiveRunning(const profile::Store& store) {
  return busy(livePlace(store));
}

std::vector<std::string> RunningNames(const profile::Store& store) {
  std::vector<std::string> running;
  for (const std::string& name : folderNames(store)) {
    if (seen(placeOf(Folder(store, name)))) running.push_back(name);
  }
  return running;
}

bool LiveInUse(const profile::Store& store) {
  return seen(livePlace(store));
}

bool NeedsRecovery(const profile::Store& store) {
  for (const std::string& name : folderNames(store)) {
    std::string folder = Folder(store, name);
    if (claude::HasCredentials(claude::PathsIn(folder)) && !seen(placeOf(folder))) return true;
  }
  return false;
}

const std::vector<std::string>& SharedSettings() {
  static const std::vector<std::string> names = {
      "settings.json", "CLAUDE.md", "keybindings.json", "commands",  "agents", "skills", "plugins",
      "output-styles", "rules",     "themes",           "workflows", "hooks",
  };
  return names;
}

Result<Member> Enter(const sync::Files& files, const std::string& name,
                     const sync::NameCheck& check) {
  Member member{name, Folder(files.store, name), false, false, {}};
  const std::string root = Root(files.store);
  auto [login, lerr] = files.store.Load(name);
  if (lerr) return {{}, lerr};
  MainConfig main;
  readMain(files.paths, main);
  // The live account's newest tokens are in the live files already.
  std::string id = login.AccountInfo().UUID;
  if (auto it = main.members.find("oauthAccount"); it != main.members.end() && !id.empty() &&
                                                   claude::HasCredentials(files.paths) &&
                                                   claude::ParseAccount(it->second).UUID == id) {
    member.live = true;
    if (Error err = fs::mkdirAll(root, 0700)) return {{}, makeError<FolderError>(root, err)};
    auto [holds, herr] = hold(livePlace(files.store));
    if (herr) return {{}, makeError<FolderError>(root, herr)};
    member.holds = std::move(holds);
    return {std::move(member), {}};
  }
  if (claude::ShapeOf(login.Credentials) == claude::Shape::Empty) {
    return {{},
            makeError<sync::EmptyProfileError>(
                fs::join({files.store.profileDir(name), "credentials.json"}))};
  }
  if (Error verr = json::validate(login.OAuthAccount)) {
    return {{},
            makeError<sync::DamagedProfileError>(
                fs::join({files.store.profileDir(name), "account.json"}), verr)};
  }
  if (Error err = fs::mkdirAll(member.folder, 0700)) {
    return {{}, makeError<FolderError>(member.folder, err)};
  }
  for (const std::string& dir : {root, member.folder}) {
    if (Error err = fs::tighten(dir, 0700)) return {{}, makeError<FolderError>(dir, err)};
  }
  const Place place = placeOf(member.folder);
  member.joined = busy(place);
  // Nobody can start or end the session in between: that, too, needs the
  // run lock. Looks see it running from here on.
  auto [holds, herr] = hold(place);
  if (herr) return {{}, makeError<FolderError>(member.folder, herr)};
  member.holds = std::move(holds);
  if (!member.joined) {
    if (Error perr = prepare(files, name, member.folder, login, main, check)) return {{}, perr};
  }
  return {std::move(member), {}};
}

Error Leave(Member member, const sync::Files& files, const sync::NameCheck& check) {
  // Only closed, never unlocked: a process the session started may still
  // hold the locks, and the session lasts while it runs.
  member.holds.clear();
  if (member.live) return {};
  // What the program started may take a moment longer to end.
  for (int tries = 25; busy(member.folder); --tries) {
    if (tries == 0) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return sync::Retire(filesIn(files, member.folder), member.name, check);
}

Result<std::vector<std::string>> Recover(const sync::Files& files, const sync::NameCheck& check) {
  std::vector<std::string> done;
  for (const std::string& name : folderNames(files.store)) {
    std::string folder = Folder(files.store, name);
    if (busy(folder) || !claude::HasCredentials(claude::PathsIn(folder))) continue;
    if (Error err = sync::Retire(filesIn(files, folder), name, check)) return {done, err};
    done.push_back(name);
  }
  return {done, {}};
}

Result<std::string> PersonsShell() {
  return detail::personsShell();
}

}  // namespace yav::session
