#include "session/session.hpp"
#include "claude/config_file.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/killpoint.hpp"
#include "base/text.hpp"
#include "claude/credentials.hpp"
#include "claude/login.hpp"
#include "claude/process.hpp"
#include "session/platform.hpp"

namespace yav::session {

std::string RunningError::message() const {
  return text::format("%s is in use by a running 'yav run' or 'yav shell'; end that session first",
                      {name});
}

std::string LiveRunningError::message() const {
  return text::format(
      "%s, the live account, is in use by a running 'yav run' or 'yav shell'; end that session "
      "first, or use 'yav run %s'",
      {name, other});
}

std::string FolderError::message() const {
  return text::format("cannot prepare the session folder %s: %s", {path, err.message()});
}

std::string LinkError::message() const {
  return text::format(
      "%s is a link, and yav writes nothing through one: remove the link (what it leads to stays) "
      "and try again",
      {path});
}

std::string MovedError::message() const {
  return text::format(
      "the session folder of %s runs as %s now, moved there by 'yav next'; end that session "
      "first",
      {name, holder});
}

std::string DamagedError::message() const {
  return text::format("the session folder %s could not be put right: %s", {folder, err.message()});
}

namespace {

// The session's Claude Code folder inside the session's folder.
constexpr std::string_view kClaudeFolder = "claude";
// Added to a session folder's name while it moves into the current layout;
// no profile name has the character.
constexpr std::string_view kMoving = "~moving";

constexpr std::string_view kLockFile = ".yav-session.lock";
// The CLAUDE_CONFIG_DIR of each terminal the session was started from.
constexpr std::string_view kLiveDirFile = ".yav-live-dir";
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

// The live account's place lies in yav's data folder itself, where no
// profile's folder can be: one named like a file beside the session folders
// would be a folder where the lock must be a file, and the live account
// would be in use for good.
Place livePlace(const profile::Store& store) {
  return {fs::join({store.root(), "live.lock"}), fs::join({store.root(), "live.look"})};
}

// Where yav kept it before, beside the session folders: a yav of then that
// still runs Claude Code as the live account holds it there. A folder by
// that name is the session folder of a profile made then.
Place earlierLivePlace(const profile::Store& store) {
  return {fs::join({sessionsFolder(store), ".yav-live.lock"}),
          fs::join({sessionsFolder(store), ".yav-live.look"})};
}

// Under the run lock: whether a process holds the place; idle when the lock
// file is not there at all. Nobody else takes the lock alone, so a failed
// try means a holder.
bool busy(const Place& place) {
  if (!fs::exists(place.lock)) return false;
  auto [alone, err] = lock::tryRun(place.lock, lock::Share::Exclusive);
  return err || !alone.held();
}

bool busy(const std::string& folder) {
  return busy(placeOf(folder));
}

// The Claude Code processes that run now, walked over once, when first
// asked about: a launcher that does not hand the locks on (a batch file's
// `start`, a wrapper that starts the program and exits) leaves Claude Code
// running in a session's folder without them, known only by the
// CLAUDE_CONFIG_DIR it was started with.
class Claudes {
 public:
  bool runIn(const std::string& folder) {
    if (!seen_) seen_ = claude::process::claudeProcesses(Context());
    return claude::process::anyStartedFor(*seen_, folder);
  }

 private:
  std::optional<std::vector<claude::process::Seen>> seen_;
};

// Without a lock: the same look, at the other file. Another look holds that
// alone for a moment; a holder keeps it through a few tries.
bool seen(const Place& place) {
  if (!fs::exists(place.look)) return false;
  for (int tries = 3;; --tries) {
    auto [alone, err] = lock::tryRun(place.look, lock::Share::Exclusive);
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
  auto [shared, err] = lock::tryRun(place.lock, lock::Share::Shared);
  if (err) return {{}, err};
  if (!shared.held()) return {{}, newError("its lock is held alone")};
  holds.push_back(std::move(shared));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto [look, lerr] = lock::tryRun(place.look, lock::Share::Shared);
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
  auto [entries, err] = fs::readDir(sessionsFolder(store));
  if (err) return names;
  for (const fs::DirEntry& e : entries) {
    if (e.isDir && !profile::validateName(e.name)) names.push_back(e.name);
  }
  return names;
}

// The first of the session's folders and login files that is a link; ""
// when none is. folder is the session's Claude Code folder.
std::string linkIn(const profile::Store& store, const std::string& name,
                   const std::string& folder) {
  const claude::Paths paths = claude::pathsIn(folder);
  for (const std::string& path :
       {sessionsFolder(store), homeOf(store, name), folder, fs::join({folder, ".claude.json"}),
        fs::join({folder, ".config.json"}), paths.config, paths.credentials}) {
    if (fs::isLink(path)) return path;
  }
  return {};
}

Error refuseLinks(const profile::Store& store, const std::string& name, const std::string& folder) {
  std::string link = linkIn(store, name, folder);
  return link.empty() ? Error{} : makeError<LinkError>(link);
}

// The Claude Code folder a session of profile name has now.
std::string claudeFolder(const profile::Store& store, const std::string& name) {
  return olderLayout(store, name) ? homeOf(store, name) : folderOf(store, name);
}

// Under the run lock: whether the session of profile name runs, by its
// locks or by a Claude Code in its folder. A session of the earlier layout
// held its lock in the session's folder itself.
bool inUse(const profile::Store& store, const std::string& name, Claudes& claudes) {
  return busy(folderOf(store, name)) || busy(homeOf(store, name)) ||
         claudes.runIn(claudeFolder(store, name));
}

// The same, without the run lock. A session of the earlier layout is only
// ever one that an earlier yav runs, which knows no look file.
bool seenInUse(const profile::Store& store, const std::string& name, Claudes& claudes) {
  return seen(placeOf(folderOf(store, name))) || busy(homeOf(store, name)) ||
         claudes.runIn(claudeFolder(store, name));
}

// Whether the session folder of profile name holds tokens, none of them
// through a link. Of an idle folder: what a session whose yav was killed
// left there, its account's newest.
bool leftTokens(const profile::Store& store, const std::string& name) {
  const std::string folder = claudeFolder(store, name);
  if (!linkIn(store, name, folder).empty()) return false;
  // A Keychain that cannot be read may hold them: the look says so.
  auto [has, err] = claude::hasCredentials(claude::pathsIn(folder));
  return has || err;
}

// Whether the session folder of profile name may hold profile holder's
// account now.
bool holds(const profile::Store& store, const std::string& name, const std::string& holder);

sync::Files filesIn(const sync::Files& main, const std::string& folder) {
  sync::Files files = main;
  files.paths = claude::pathsIn(folder);
  return files;
}

// The profile of the account whose tokens the idle session folder of
// profile name holds, when that account is in use elsewhere with other
// tokens (the live files, another session folder); "" when it is not. The
// profile then stands for those other tokens: the next switch away from
// the live files, or the end of that other session, saves them into it,
// and the folder's would be in no place at all.
std::string usedElsewhere(const sync::Files& files, const std::string& name,
                          const std::string& folder) {
  const claude::Paths paths = claude::pathsIn(folder);
  // A move of the folder cut off halfway is put right as a switch is.
  if (!sync::cutOffSwitch(filesIn(files, folder)).empty()) return {};
  const claude::Account account = claude::configAccount(paths);
  auto [mine, err] = claude::readCredentials(paths);
  if (account.uuid.empty() || err || !mine) return {};
  auto othersIn = [&](const claude::Paths& there) {
    if (!claude::sameAccount(claude::configAccount(there), account)) return false;
    auto [theirs, terr] = claude::readCredentials(there);
    return !terr && theirs && *theirs != *mine && claude::shapeOf(*theirs) != claude::Shape::Empty;
  };
  bool elsewhere = othersIn(files.paths);
  for (const std::string& other : folderNames(files.store)) {
    if (elsewhere) break;
    if (other != name) elsewhere = othersIn(claude::pathsIn(claudeFolder(files.store, other)));
  }
  if (!elsewhere) return {};
  auto [found, ferr] = files.store.findByAccount(account);
  return !ferr && found.found ? found.name : name;
}

// Takes the tokens out of an idle session folder of profile name: into
// the profile of their account, or, while that account is in use
// elsewhere with other tokens, into a kept copy named for it. True when
// they were kept so.
Result<bool> putAway(const sync::Files& files, const std::string& name, const std::string& folder,
                     const sync::NameCheck& check) {
  const sync::Files here = filesIn(files, folder);
  if (std::string owner = usedElsewhere(files, name, folder); !owner.empty()) {
    return {true, sync::keepAside(here, owner)};
  }
  return {false, sync::retire(here, name, check)};
}

// A name beside path, with suffix and a number if need be, that nothing
// has; "" when there is none.
std::string freeName(const std::string& path, std::string_view suffix) {
  for (int n = 1; n < 100; ++n) {
    std::string name = path + std::string(suffix) + (n == 1 ? "" : "-" + std::to_string(n));
    if (!fs::exists(name) && !fs::isLink(name)) return name;
  }
  return {};
}

// Finishes the move of profile name's session folder into the current
// layout that a killed run left under its moving name, unless something
// stands where it goes, which is left for the person to sort out.
Error finishMove(const profile::Store& store, const std::string& name) {
  const std::string moving = homeOf(store, name) + std::string(kMoving);
  if (!fs::isDir(moving) || fs::isLink(moving)) return {};
  const std::string folder = folderOf(store, name);
  if (fs::exists(folder) || fs::isLink(folder)) return {};
  if (Error err = fs::mkdirAll(homeOf(store, name), 0700)) return err;
  killpoint::at("layout-home");
  if (Error err = fs::rename(moving, folder)) return err;
  killpoint::at("layout-moved");
  return {};
}

// Moves the idle session folder of profile name from the earlier layout
// one level down, with all its history. Tokens in a file move with it, and
// go home from there: in place, Claude Code's lock would be the folder of
// a profile called name.lock. Tokens in the Keychain, which names them by
// the folder's path, go home first. The move goes through a name no
// profile can have, so that one cut off is finished by the next run. A
// running session of the earlier layout stays where it is.
Error moveDown(const sync::Files& files, const std::string& name, const sync::NameCheck& check) {
  const std::string home = homeOf(files.store, name);
  if (!fs::exists(home + std::string(kMoving))) {
    if (!olderLayout(files.store, name) || busy(home) || Claudes().runIn(home) ||
        fs::isLink(home)) {
      return {};
    }
    if (!linkIn(files.store, name, home).empty()) return {};
    if (claude::inItems(claude::pathsIn(home))) {
      if (Error err = putAway(files, name, home, check).err) return err;
    }
    if (Error err = fs::rename(home, home + std::string(kMoving))) return err;
    killpoint::at("layout-aside");
  }
  return finishMove(files.store, name);
}

// The profile names of the session folders that a killed run left under
// their moving names.
std::vector<std::string> cutOffMoves(const profile::Store& store) {
  std::vector<std::string> names;
  auto [entries, err] = fs::readDir(sessionsFolder(store));
  if (err) return names;
  for (const fs::DirEntry& e : entries) {
    if (!e.isDir || !e.name.ends_with(kMoving)) continue;
    std::string name = e.name.substr(0, e.name.size() - kMoving.size());
    if (!profile::validateName(name)) names.push_back(std::move(name));
  }
  return names;
}

// Claude Code's lock folder beside the folder of a running session of the
// earlier layout, which looks like a session folder of its own.
bool olderLock(const profile::Store& store, const std::string& name) {
  constexpr std::string_view suffix = ".lock";
  if (!name.ends_with(suffix) || name.size() == suffix.size()) return false;
  return busy(homeOf(store, name.substr(0, name.size() - suffix.size())));
}

// Moves every idle session folder of the earlier layout into the current
// one. One that can't be moved now is tried again by a later run, and is
// used where it is until then.
void moveAll(const sync::Files& files, const sync::NameCheck& check) {
  auto [entries, err] = fs::readDir(sessionsFolder(files.store));
  if (err) return;
  for (const fs::DirEntry& e : entries) {
    std::string name = e.name;
    if (name.ends_with(kMoving)) name.resize(name.size() - kMoving.size());
    if (!e.isDir || profile::validateName(name) || olderLock(files.store, name)) continue;
    (void)moveDown(files, name, check);
  }
}

// Keeps what can be kept of the tokens of an idle folder whose login could
// not go home: a copy of their bytes beside the other kept logins, or,
// where they can't be read, the file moved aside in the folder, so that
// later runs don't trip over it again. Where neither can be made (a full
// disk), they stay as they are, and the next run tries again.
struct SetAside {
  std::string kept;
  bool stayed = false;
};

SetAside setAside(const sync::Files& files, const std::string& folder) {
  const claude::Paths paths = claude::pathsIn(folder);
  if (auto [credentials, rerr] = claude::readCredentials(paths); !rerr && credentials) {
    auto [kept, kerr] = files.store.keep(*credentials);
    if (kerr) return {{}, true};
    // Their bytes are in the kept copy now.
    (void)claude::removeCredentials(paths);
    return {kept, false};
  }
  if (claude::inItems(paths)) return {{}, true};
  if (!fs::exists(paths.credentials)) return {};
  std::string aside = freeName(paths.credentials, ".damaged");
  if (aside.empty() || fs::rename(paths.credentials, aside)) return {{}, true};
  return {aside, false};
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
    auto name = json::decodeName(rawName);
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
  main.version = fs::versionOf(paths.config);
  // A main config that cannot be read only means nothing to carry over.
  auto [text, err] = claude::readConfigText(paths.config, main.bytes);
  if (err) return;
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
  auto [config, err] = claude::readConfig(session.config);
  if (err) return err;
  const json::Object before = config;
  config["oauthAccount"] = account;
  // Onboarding is over for anyone with a saved login.
  if (config.count("hasCompletedOnboarding") == 0) config["hasCompletedOnboarding"] = "true";
  if (Error cerr = carryOverMain(config, mainConfig)) return cerr;
  if (config == before) return {};
  auto [text, terr] = claude::encodeJSON(config);
  if (terr) return terr;
  return atomicfile::write(session.config, text, 0600);
}

// The settings yav shared into a folder as links, one name a line: only
// those are made again when they stop being the person's own.
constexpr std::string_view kSharedFile = ".yav-shared";

// Moves a session's own copy of a setting out of the way, unless it holds
// just what the person's own does; false when it could not be moved.
bool keepOwnCopy(const std::string& source, const std::string& dest) {
  if (!fs::isDir(dest) && fs::readFile(dest).value == fs::readFile(source).value &&
      fs::exists(source)) {
    return !fs::removeFile(dest);
  }
  std::string aside = freeName(dest, ".session");
  return !aside.empty() && !fs::rename(dest, aside);
}

// Links each of the person's settings that the folder lacks, by its
// absolute path. One that yav linked and that is no longer the person's
// own (a link that leads nowhere, a hard link that a rename of the
// person's file broke) is linked again; a link the person made elsewhere
// is theirs.
Error shareSettings(const std::string& mainFolder, const std::string& folder) {
  // A relative link is read from the folder it lies in.
  const std::string main = fs::absolute(mainFolder);
  if (main.empty()) return {};
  auto [entries, err] = fs::readDir(folder);
  if (err) return err;
  std::set<std::string> present;
  for (const fs::DirEntry& e : entries) present.insert(e.name);
  const std::string record = fs::join({folder, kSharedFile});
  std::set<std::string> linked;
  const std::string listed = fs::readFile(record).value;
  for (std::string_view line : text::lines(listed)) {
    if (!line.empty()) linked.emplace(line);
  }
  const std::set<std::string> before = linked;
  for (const std::string& name : sharedSettings()) {
    std::string source = fs::join({main, name});
    std::string dest = fs::join({folder, name});
    if (!fs::exists(source)) continue;
    if (present.count(name) != 0) {
      if (fs::sameFile(source, dest)) continue;
      bool ours = linked.count(name) != 0;
      if (fs::isLink(dest) && (ours || !fs::exists(dest))) {
        // Only the link goes, never what it leads to.
        if (fs::removeAll(dest)) continue;
      } else if (!ours || !keepOwnCopy(source, dest)) {
        continue;
      }
    }
    auto [made, serr] = detail::shareSetting(source, dest, fs::isDir(source));
    if (serr) return serr;
    if (made == detail::Shared::Copy) {
      linked.erase(name);
    } else {
      linked.insert(name);
    }
  }
  if (linked == before) return {};
  std::string lines;
  for (const std::string& name : linked) lines += name + "\n";
  // Only a hint: without it, only links that lead nowhere are made again.
  (void)atomicfile::writeCopy(record, lines, 0600);
  return {};
}

// Puts the profile's login into the idle folder, with everything Claude
// Code needs to start there as the person knows it.
Error prepare(const sync::Files& files, const std::string& name, const std::string& folder,
              const MainConfig& main, const sync::NameCheck& check) {
  claude::Paths paths = claude::pathsIn(folder);
  // Tokens left by a session that was cut off go home before any others
  // come in, and the profile is read only then: they may be its newest.
  if (Error err = putAway(files, name, folder, check).err) return err;
  auto [login, lerr] = files.store.load(name);
  if (lerr) return lerr;
  if (Error err = shareSettings(files.paths.folder, folder)) {
    return makeError<FolderError>(folder, err);
  }
  // What the main config holds was carried over already when it has not
  // changed since, and the folder's config is still there: a main config
  // of megabytes is then not gone through twice.
  const std::string carried = fs::join({folder, kCarriedFile});
  bool current = !main.version.empty() && fs::exists(paths.config) &&
                 fs::readFile(carried).value == main.version;
  // The account first: credentials beside another account's name would be
  // filed under that account by the next recovery.
  static const json::ObjectView nothing;
  if (Error err = writeConfig(paths, current ? nothing : main.members, login.oauthAccount)) {
    return err;
  }
  if (!current && !main.version.empty()) {
    // Only a hint: a lost one costs another look.
    (void)atomicfile::writeCopy(carried, main.version, 0600);
  }
  // The profile holds the same bytes on disk already.
  return claude::writeCredentials(paths, login.credentials, false);
}

bool holds(const profile::Store& store, const std::string& name, const std::string& holder) {
  const std::vector<std::string> all = holdersOf(store, name);
  return std::find(all.begin(), all.end(), holder) != all.end();
}

}  // namespace

std::string sessionsFolder(const profile::Store& store) {
  return fs::join({store.root(), "sessions"});
}

std::string homeOf(const profile::Store& store, const std::string& name) {
  return fs::join({sessionsFolder(store), name});
}

std::string folderOf(const profile::Store& store, const std::string& name) {
  return fs::join({homeOf(store, name), kClaudeFolder});
}

bool olderLayout(const profile::Store& store, const std::string& name) {
  const std::string home = homeOf(store, name);
  const std::string folder = folderOf(store, name);
  return fs::isDir(home) && !fs::exists(folder) && !fs::isLink(folder);
}

std::string nameOf(const profile::Store& store, const std::string& dir) {
  if (dir.empty()) return {};
  const std::string root = fs::clean(sessionsFolder(store));
  const std::string clean = fs::clean(dir);
  for (const std::string& home : {clean, fs::dir(clean)}) {
    if (fs::dir(home) != root || home.size() <= root.size() + 1) continue;
    std::string name = home.substr(root.size() + 1);
    if (profile::validateName(name)) continue;
    if (clean == folderOf(store, name) || clean == homeOf(store, name)) return name;
  }
  // The same folder may be named through a link, relative to the current
  // folder, or in other letter case.
  for (const std::string& name : folderNames(store)) {
    for (const std::string& folder : {folderOf(store, name), homeOf(store, name)}) {
      if (fs::sameFile(dir, folder)) return name;
    }
  }
  return {};
}

std::vector<std::string> holdersOf(const profile::Store& store, const std::string& name) {
  const claude::Paths paths = claude::pathsIn(claudeFolder(store, name));
  std::vector<std::string> names;
  auto add = [&](const std::string& holder) {
    if (!holder.empty() && std::find(names.begin(), names.end(), holder) == names.end()) {
      names.push_back(holder);
    }
  };
  if (std::string id = claude::configAccount(paths).id(); !id.empty()) {
    auto [found, err] = store.findByAccount(id);
    if (!err && found.found) add(found.name);
  }
  // A move cut off between its two writes left the new account's tokens
  // beside the old account's name.
  add(sync::cutOffSwitch({paths, store, {}, {}}));
  if (names.empty()) add(name);
  return names;
}

bool running(const profile::Store& store, const std::string& name) {
  Claudes claudes;
  if (inUse(store, name, claudes) && holds(store, name, name)) return true;
  for (const std::string& other : folderNames(store)) {
    if (other != name && holds(store, other, name) && inUse(store, other, claudes)) return true;
  }
  return false;
}

bool liveRunning(const profile::Store& store) {
  const Place earlier = earlierLivePlace(store);
  return busy(livePlace(store)) || (!fs::isDir(earlier.lock) && busy(earlier));
}

std::vector<std::string> runningNames(const profile::Store& store) {
  std::vector<std::string> running;
  Claudes claudes;
  for (const std::string& name : folderNames(store)) {
    if (!seenInUse(store, name, claudes) && !leftTokens(store, name)) continue;
    for (const std::string& holder : holdersOf(store, name)) {
      if (std::find(running.begin(), running.end(), holder) == running.end()) {
        running.push_back(holder);
      }
    }
  }
  return running;
}

bool liveInUse(const profile::Store& store) {
  const Place earlier = earlierLivePlace(store);
  return seen(livePlace(store)) || (!fs::isDir(earlier.look) && seen(earlier));
}

bool needsRecovery(const profile::Store& store) {
  Claudes claudes;
  for (const std::string& name : cutOffMoves(store)) {
    if (!fs::exists(folderOf(store, name)) && !fs::isLink(folderOf(store, name))) return true;
  }
  for (const std::string& name : folderNames(store)) {
    std::string folder = claudeFolder(store, name);
    // Every command asks, so the look at the processes comes last. A
    // Keychain that cannot be read is for recover to tell of.
    if (folder == folderOf(store, name)) {
      auto [has, herr] = claude::hasCredentials(claude::pathsIn(folder));
      if (!has && !herr) continue;
    }
    if (linkIn(store, name, folder).empty() && !seenInUse(store, name, claudes)) return true;
  }
  return false;
}

const std::vector<std::string>& sharedSettings() {
  static const std::vector<std::string> names = {
      "settings.json", "CLAUDE.md", "keybindings.json", "commands",  "agents", "skills", "plugins",
      "output-styles", "rules",     "themes",           "workflows", "hooks",
  };
  return names;
}

Result<Member> enter(const sync::Files& files, const std::string& name,
                     const sync::NameCheck& check) {
  Member member{name, folderOf(files.store, name), false, false, {}};
  const std::string root = sessionsFolder(files.store);
  // A move cut off with the account's newest tokens in the folder is
  // finished before the profile is read: its tokens go home first.
  if (Error err = finishMoves(files.store)) {
    return {{}, makeError<FolderError>(homeOf(files.store, name), err)};
  }
  auto [login, lerr] = files.store.load(name);
  if (lerr) return {{}, lerr};
  MainConfig main;
  readMain(files.paths, main);
  // The live account's newest tokens are in the live files already.
  const claude::Account account = login.accountInfo();
  auto [liveHas, lherr] = claude::hasCredentials(files.paths);
  if (lherr) return {{}, lherr};
  if (auto it = main.members.find("oauthAccount");
      it != main.members.end() && liveHas &&
      claude::sameAccount(claude::parseAccount(it->second), account)) {
    member.live = true;
    const std::string& data = files.store.root();
    if (Error err = fs::mkdirAll(data, 0700)) return {{}, makeError<FolderError>(data, err)};
    auto [holds, herr] = hold(livePlace(files.store));
    if (herr) return {{}, makeError<FolderError>(data, herr)};
    member.holds = std::move(holds);
    return {std::move(member), {}};
  }
  // yav next may have moved another session to this account: more
  // terminals share it there, as they share any session of the account.
  Claudes claudes;
  for (const std::string& other : folderNames(files.store)) {
    if (other == name || !holds(files.store, other, name) || !inUse(files.store, other, claudes)) {
      continue;
    }
    // A move of it cut off halfway leaves whose the folder is unsure.
    if (holdersOf(files.store, other).size() != 1 || olderLayout(files.store, other)) {
      return {{}, makeError<RunningError>(name)};
    }
    member.name = other;
    member.folder = folderOf(files.store, other);
    if (Error err = refuseLinks(files.store, other, member.folder)) return {{}, err};
    auto [held, herr] = hold(placeOf(member.folder));
    if (herr) return {{}, makeError<FolderError>(member.folder, herr)};
    member.holds = std::move(held);
    member.joined = true;
    return {std::move(member), {}};
  }
  if (claude::shapeOf(login.credentials) == claude::Shape::Empty) {
    return {{},
            makeError<sync::EmptyProfileError>(
                fs::join({files.store.profileDir(name), "credentials.json"}))};
  }
  if (Error verr = json::validate(login.oauthAccount)) {
    return {{},
            makeError<sync::DamagedProfileError>(
                fs::join({files.store.profileDir(name), "account.json"}), verr)};
  }
  if (Error err = moveDown(files, name, check)) {
    return {{}, makeError<FolderError>(homeOf(files.store, name), err)};
  }
  if (olderLayout(files.store, name)) {
    // Left where it was: a link in it, or a session of the earlier layout
    // that runs still.
    if (Error err = refuseLinks(files.store, name, homeOf(files.store, name))) return {{}, err};
    return {{}, makeError<RunningError>(name)};
  }
  if (Error err = refuseLinks(files.store, name, member.folder)) return {{}, err};
  if (Error err = fs::mkdirAll(member.folder, 0700)) {
    return {{}, makeError<FolderError>(member.folder, err)};
  }
  for (const std::string& dir : {root, homeOf(files.store, name), member.folder}) {
    if (Error err = fs::tighten(dir, 0700)) return {{}, makeError<FolderError>(dir, err)};
  }
  const Place place = placeOf(member.folder);
  member.joined = busy(place) || claudes.runIn(member.folder);
  // yav next may have moved the folder's session to another account.
  if (member.joined && !holds(files.store, name, name)) {
    return {{}, makeError<MovedError>(name, holdersOf(files.store, name).front())};
  }
  // Nobody can start or end the session in between: that, too, needs the
  // run lock. Looks see it running from here on.
  auto [holds, herr] = hold(place);
  if (herr) return {{}, makeError<FolderError>(member.folder, herr)};
  member.holds = std::move(holds);
  if (!member.joined) {
    if (Error perr = prepare(files, name, member.folder, main, check)) return {{}, perr};
  }
  return {std::move(member), {}};
}

Error moveTo(const sync::Files& files, const std::string& name, const std::string& target) {
  const std::string folder = folderOf(files.store, name);
  if (olderLayout(files.store, name)) return makeError<RunningError>(name);
  if (Error err = refuseLinks(files.store, name, folder)) return err;
  auto [login, lerr] = files.store.load(target);
  if (lerr) return lerr;
  return sync::switchFolder(filesIn(files, folder), target, login).err;
}

void noteLiveDir(const Member& member, const profile::Store& store, const std::string& dir) {
  // A relative path means another folder once the terminal's shell has
  // moved on.
  std::string place = dir.empty() ? dir : fs::absolute(dir);
  if (!dir.empty() && place.empty()) return;
  std::vector<std::string> places;
  if (member.joined) places = liveDirsOf(store, member.name);
  if (std::find(places.begin(), places.end(), place) != places.end()) return;
  places.push_back(place);
  std::string lines;
  for (const std::string& p : places) lines += p + "\n";
  // Only a hint for yav next: without it, the usual folder is the live one.
  (void)atomicfile::writeCopy(fs::join({homeOf(store, member.name), kLiveDirFile}), lines, 0600);
}

std::vector<std::string> liveDirsOf(const profile::Store& store, const std::string& name) {
  // One place a line; an earlier yav wrote one place without a line end,
  // and none at all means the usual folder.
  const std::string noted = fs::readFile(fs::join({homeOf(store, name), kLiveDirFile})).value;
  std::vector<std::string> places;
  for (std::string_view line : text::lines(noted)) places.emplace_back(line);
  if (places.empty()) places.emplace_back();
  return places;
}

std::vector<claude::Account> accountsInOtherSessions(const profile::Store& store,
                                                     const std::string& name, bool locked) {
  std::vector<claude::Account> accounts;
  Claudes claudes;
  for (const std::string& other : folderNames(store)) {
    if (other == name ||
        !(locked ? inUse(store, other, claudes) : seenInUse(store, other, claudes))) {
      continue;
    }
    claude::Account account = claude::configAccount(claude::pathsIn(claudeFolder(store, other)));
    if (!account.uuid.empty()) accounts.push_back(std::move(account));
  }
  return accounts;
}

bool loggedOut(const Member& member) {
  if (member.live) return false;
  auto [has, err] = claude::hasCredentials(claude::pathsIn(member.folder));
  return !has && !err;
}

Error leave(Member member, const sync::Files& files, const sync::NameCheck& check) {
  // Only closed, never unlocked: a process the session started may still
  // hold the locks, and the session lasts while it runs.
  member.holds.clear();
  if (member.live) return {};
  // What the program started may take a moment longer to end.
  for (int tries = 25; busy(member.folder) || Claudes().runIn(member.folder); --tries) {
    if (tries == 0) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (Error err = refuseLinks(files.store, member.name, member.folder)) return err;
  return putAway(files, member.name, member.folder, check).err;
}

Error finishMoves(const profile::Store& store) {
  Error first;
  for (const std::string& name : cutOffMoves(store)) {
    if (Error err = finishMove(store, name); err && !first) first = err;
  }
  return first;
}

Result<Recovered> recover(const sync::Files& files, const sync::NameCheck& check) {
  moveAll(files, check);
  Recovered done;
  Claudes claudes;
  for (const std::string& name : folderNames(files.store)) {
    std::string folder = claudeFolder(files.store, name);
    // A planted link would have the live login, or another account's,
    // saved as this one's; the session's own start refuses it.
    if (!linkIn(files.store, name, folder).empty() || inUse(files.store, name, claudes)) continue;
    auto [has, herr] = claude::hasCredentials(claude::pathsIn(folder));
    if (herr) return {done, herr};
    if (!has) continue;
    auto [keptAside, err] = putAway(files, name, folder, check);
    if (!err) {
      if (!keptAside) done.names.push_back(name);
      continue;
    }
    if (isError(err, lock::ErrCanceled)) return {done, err};
    // Claude Code's lock held: the tokens may be in use yet.
    const SetAside aside =
        asKind<lock::BusyError>(err) ? SetAside{{}, true} : setAside(files, folder);
    done.damaged.push_back(makeError<DamagedError>(name, folder, aside.kept, aside.stayed, err));
  }
  return {done, {}};
}

Result<std::string> personsShell() {
  return detail::personsShell();
}

}  // namespace yav::session
