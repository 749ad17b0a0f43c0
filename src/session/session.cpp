#include "session/session.hpp"

#include <set>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "claude/session.hpp"
#include "session/platform.hpp"

namespace yav::session {

std::string RunningError::message() const {
  return text::format("%s is in use by a running 'yav run' or 'yav shell'; end that session first",
                      {Name});
}

std::string FolderError::message() const {
  return text::format("cannot prepare the session folder %s: %s", {Path, Err.message()});
}

namespace {

constexpr std::string_view kLockFile = ".yav-session.lock";

std::string lockPath(const std::string& folder) {
  return fs::join({folder, kLockFile});
}

// Whether a process holds the folder's lock; idle when the lock file is
// not there at all.
bool busy(const std::string& folder) {
  if (!fs::exists(lockPath(folder))) return false;
  auto [alone, err] = lock::TryRun(lockPath(folder), lock::Share::Exclusive);
  return err || !alone.held();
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
  files.paths = PathsIn(folder);
  return files;
}

// Adds to the session config's member (an object) each entry of the main
// config's that it lacks, as pick makes it ("" leaves the entry out): what
// the person set up once holds in every session, and what a session
// changed stays.
Error mergeMissing(json::Object& session, const json::ObjectView& main, const std::string& member,
                   const std::function<std::string(std::string_view raw)>& pick) {
  auto from = main.find(member);
  if (from == main.end() || json::kindOf(from->second) != json::Kind::Object) return {};
  auto [source, serr] = json::decodeObjectView(from->second);
  if (serr) return {};
  json::Object target;
  if (auto it = session.find(member); it != session.end()) {
    auto [had, terr] = json::decodeObject(it->second);
    // A member the person made into something else is theirs to keep.
    if (terr || json::kindOf(it->second) != json::Kind::Object) return {};
    target = std::move(had);
  }
  bool added = false;
  for (const auto& [name, raw] : source) {
    if (target.count(name) != 0) continue;
    std::string value = pick(raw);
    if (value.empty()) continue;
    target[name] = std::move(value);
    added = true;
  }
  if (!added) return {};
  auto [text, err] = claude::encodeJSON(target);
  if (err) return err;
  session[member] = std::move(text);
  return {};
}

// Only the person's answer to the folder-trust question goes into a
// session: the rest of a project's entry is that folder's own history.
std::string trustOnly(std::string_view raw) {
  auto [project, err] = json::decodeObjectView(raw);
  if (err) return {};
  auto it = project.find("hasTrustDialogAccepted");
  if (it == project.end() || it->second != "true") return {};
  return "{\"hasTrustDialogAccepted\": true}";
}

// The session's config: the account, and what Claude Code asks on its first
// start in a folder, answered as the person answered it in the main one.
Error writeConfig(const claude::Paths& session, const claude::Paths& main,
                  const std::string& account) {
  auto [config, err] = claude::readConfig(session.Config);
  if (err) return err;
  const json::Object before = config;
  config["oauthAccount"] = account;
  fs::Bytes bytes;
  json::ObjectView mainConfig;
  // A main config that cannot be read only means nothing to carry over.
  if (auto [data, merr] = fs::readFileBytes(main.Config); !merr) {
    bytes = std::move(data);
    std::string_view text = bytes.view();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (auto [decoded, derr] = json::decodeObjectView(text); !derr) mainConfig = std::move(decoded);
  }
  // Onboarding is over for anyone with a saved login.
  if (config.count("hasCompletedOnboarding") == 0) config["hasCompletedOnboarding"] = "true";
  if (auto it = mainConfig.find("theme"); it != mainConfig.end() && config.count("theme") == 0) {
    config["theme"] = std::string(it->second);
  }
  if (Error perr = mergeMissing(config, mainConfig, "projects", trustOnly)) return perr;
  if (Error serr = mergeMissing(config, mainConfig, "mcpServers",
                                [](std::string_view raw) { return std::string(raw); })) {
    return serr;
  }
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
              const sync::NameCheck& check) {
  claude::Paths paths = PathsIn(folder);
  // Tokens left by a session that was cut off go home before any others
  // come in.
  if (Error err = sync::Retire(filesIn(files, folder), check)) return err;
  auto [login, lerr] = files.store.Load(name);
  if (lerr) return lerr;
  if (claude::ShapeOf(login.Credentials) == claude::Shape::Empty) {
    return makeError<sync::EmptyProfileError>(
        fs::join({files.store.profileDir(name), "credentials.json"}));
  }
  if (Error verr = json::validate(login.OAuthAccount)) {
    return makeError<sync::DamagedProfileError>(
        fs::join({files.store.profileDir(name), "account.json"}), verr);
  }
  if (Error err = shareSettings(fs::dir(files.paths.Credentials), folder)) {
    return makeError<FolderError>(folder, err);
  }
  // The account first: credentials beside another account's name would be
  // filed under that account by the next recovery.
  if (Error err = writeConfig(paths, files.paths, login.OAuthAccount)) return err;
  return atomicfile::Write(paths.Credentials, login.Credentials, 0600);
}

}  // namespace

std::string Root(const profile::Store& store) {
  return fs::join({store.Root(), "sessions"});
}

std::string Folder(const profile::Store& store, const std::string& name) {
  return fs::join({Root(store), name});
}

claude::Paths PathsIn(const std::string& folder) {
  return {fs::join({folder, ".credentials.json"}), fs::join({folder, ".claude.json"})};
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

std::vector<std::string> RunningNames(const profile::Store& store) {
  std::vector<std::string> running;
  for (const std::string& name : folderNames(store)) {
    if (busy(Folder(store, name))) running.push_back(name);
  }
  return running;
}

bool NeedsRecovery(const profile::Store& store) {
  for (const std::string& name : folderNames(store)) {
    std::string folder = Folder(store, name);
    if (fs::exists(PathsIn(folder).Credentials) && !busy(folder)) return true;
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
  Member member{name, Folder(files.store, name), false, {}};
  if (Error err = fs::mkdirAll(member.folder, 0700)) {
    return {{}, makeError<FolderError>(member.folder, err)};
  }
  for (const std::string& dir : {Root(files.store), member.folder}) {
    if (Error err = fs::tighten(dir, 0700)) return {{}, makeError<FolderError>(dir, err)};
  }
  std::string path = lockPath(member.folder);
  {
    auto [alone, err] = lock::TryRun(path, lock::Share::Exclusive);
    if (err) return {{}, makeError<FolderError>(member.folder, err)};
    member.joined = !alone.held();
    if (!member.joined) {
      if (Error perr = prepare(files, name, member.folder, check)) return {{}, perr};
    }
  }
  // Nobody can take the lock alone in between: that, too, needs the run lock.
  auto [shared, err] = lock::TryRun(path, lock::Share::Shared);
  if (err) return {{}, makeError<FolderError>(member.folder, err)};
  if (!shared.held()) {
    return {{}, makeError<FolderError>(member.folder, newError("its lock is held alone"))};
  }
  member.hold = std::move(shared);
  return {std::move(member), {}};
}

Error Leave(Member member, const sync::Files& files, const sync::NameCheck& check) {
  member.hold = {};
  if (busy(member.folder)) return {};
  return sync::Retire(filesIn(files, member.folder), check);
}

Result<std::vector<std::string>> Recover(const sync::Files& files, const sync::NameCheck& check) {
  std::vector<std::string> done;
  for (const std::string& name : folderNames(files.store)) {
    std::string folder = Folder(files.store, name);
    if (!fs::exists(PathsIn(folder).Credentials) || busy(folder)) continue;
    if (Error err = sync::Retire(filesIn(files, folder), check)) return {done, err};
    done.push_back(name);
  }
  return {done, {}};
}

Result<std::string> PersonsShell() {
  return detail::personsShell();
}

}  // namespace yav::session
