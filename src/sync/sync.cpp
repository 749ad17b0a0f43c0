#include "sync/sync.hpp"

#include <chrono>
#include <thread>

#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace yav::sync {

std::string LiveNotSavedError::message() const {
  return text::format(
      "the logged-in account (%s) is not saved; run 'yav add' first so you do not lose that login",
      {Email});
}

std::string NameTakenError::message() const {
  return text::format("profile %q already exists for a different account", {Name});
}

std::string NoAccountIdError::message() const {
  return text::format(
      "the logged-in account (%s) has no account id in Claude Code's config, so yav could never "
      "match a profile of it; it was not saved",
      {Email});
}

std::string AlreadySavedError::message() const {
  return text::format("account %s is already saved as %q (run 'yav rm %s' to rename it)",
                      {Email, Name, Name});
}

namespace {

Result<lock::Held> takeLocks(const Files& files) {
  return lock::Take(lock::ClaudeFolders(files.paths), files.wait, files.journal);
}

// Runs body with Claude Code's locks held; they go on every path out.
template <class F>
auto withLocks(const Files& files, F&& body) -> decltype(body()) {
  auto [held, err] = takeLocks(files);
  if (err) return decltype(body()){{}, err};
  return body();
}

Error backupOnce(const Files& files) {
  return files.store.BackupOnce(files.paths.Credentials, files.paths.Config);
}

Result<std::string> saveLive(const Files& files, const NameCheck& check) {
  auto [live, err] = claude::ReadSession(files.paths);
  if (err) return {{}, err};
  claude::Account account = live.AccountInfo();
  if (account.UUID.empty()) return {{}, makeError<NoAccountIdError>(account.Email)};
  auto found = files.store.FindByUUID(account.UUID);
  std::string name = found.name;
  if (!found.found) {
    name = account.Email;
    if (Error cerr = check(name)) return {{}, cerr};
    // A profile of that name that the id lookup did not find belongs to
    // another account; saving over it would lose that login.
    if (auto [other, lerr] = files.store.Load(name); !lerr) {
      return {{}, makeError<NameTakenError>(name)};
    }
  }
  if (found.found && TornLogin(files.store, live, account.UUID)) return {name, {}};
  if (Error serr = files.store.Save(name, live)) return {{}, serr};
  return {name, {}};
}

}  // namespace

Error Backup(const Files& files) {
  auto [held, err] = takeLocks(files);
  if (err) return err;
  return backupOnce(files);
}

Result<bool> SaveBack(const Files& files, const std::string& target) {
  auto [live, err] = claude::ReadSession(files.paths);
  if (isError(err, claude::ErrNotLoggedIn)) return {false, {}};
  if (err) return {false, err};
  claude::Account account = live.AccountInfo();
  auto found = files.store.FindByUUID(account.UUID);
  if (!found.found) return {false, makeError<LiveNotSavedError>(account.Email)};
  auto [saved, lerr] = files.store.Load(found.name);
  if (lerr) return {false, lerr};
  if (saved.Credentials != live.Credentials && !TornLogin(files.store, live, account.UUID)) {
    if (Error serr = files.store.Save(found.name, live)) return {false, serr};
  }
  return {found.name == target, {}};
}

bool TornLogin(const profile::Store& store, const claude::Session& live, const std::string& uuid) {
  auto [profiles, err] = store.List();
  if (err) return false;
  for (const profile::Profile& p : profiles) {
    if (p.Account.UUID == uuid) continue;
    auto [other, lerr] = store.Load(p.Name);
    if (!lerr && other.Credentials == live.Credentials) return true;
  }
  return false;
}

Result<bool> Switch(const Files& files, const std::string& target, const claude::Session& login) {
  // A switch that lands in the middle of Claude Code's logout would have its
  // account dropped from the config a moment later, leaving its tokens
  // beside no account. The logout's second step takes milliseconds, so it is
  // waited for, without holding the locks it needs; a state that stays so
  // longer is a login the user took apart, and is switched as it is.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point settled = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    while (claude::LogoutUnderway(files.paths) && Clock::now() < settled) {
      if (files.wait.ctx.cancelled()) return {false, lock::ErrCanceled};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto [held, err] = takeLocks(files);
    if (err) return {false, err};
    if (Clock::now() < settled && claude::LogoutUnderway(files.paths)) continue;
    if (Error berr = backupOnce(files)) return {false, berr};
    auto [alreadyLive, serr] = SaveBack(files, target);
    if (serr || alreadyLive) return {alreadyLive, serr};
    if (Error verr = json::validate(login.OAuthAccount)) {
      return {false, makeError<DamagedProfileError>(
                         fs::join({files.store.profileDir(target), "account.json"}), verr)};
    }
    // On a machine where Claude Code has not run yet, or with a
    // CLAUDE_CONFIG_DIR that does not exist, its folder is made as Claude
    // Code would make it.
    for (const std::string& file : {files.paths.Credentials, files.paths.Config}) {
      if (Error merr = fs::mkdirAll(fs::dir(file), 0700)) return {false, merr};
    }
    return {false, claude::WriteSession(files.paths, login)};
  }
}

Result<std::string> SaveLive(const Files& files, const NameCheck& check) {
  return withLocks(files, [&] { return saveLive(files, check); });
}

Result<Added> Add(const Files& files, const std::string& name, const NameCheck& check) {
  return withLocks(files, [&]() -> Result<Added> {
    auto [live, err] = claude::ReadSession(files.paths);
    if (err) return {{}, err};
    claude::Account account = live.AccountInfo();
    std::string chosen = name.empty() ? account.Email : name;
    if (Error cerr = check(chosen)) return {{}, cerr};
    if (account.UUID.empty()) return {{}, makeError<NoAccountIdError>(account.Email)};

    // One account, one profile: a second copy would fall out of date at the
    // next switch, which refreshes only the first one found.
    profile::Store::Found found = files.store.FindByUUID(account.UUID);
    if (found.found && found.name != chosen) {
      return {{}, makeError<AlreadySavedError>(account.Email, found.name)};
    }
    // Writing over another account's profile would lose that login for good.
    if (!found.found) {
      if (auto [other, lerr] = files.store.Load(chosen);
          !lerr && other.AccountInfo().UUID != account.UUID) {
        return {{}, makeError<NameTakenError>(chosen)};
      }
    }

    if (Error berr = backupOnce(files)) return {{}, berr};
    // After a switch cut off between its two writes the profile already
    // holds this account's newest tokens, and the live ones are another's.
    if (!(found.found && TornLogin(files.store, live, account.UUID))) {
      if (Error serr = files.store.Save(chosen, live)) return {{}, serr};
    }
    return {{chosen, account.Email}, {}};
  });
}

}  // namespace yav::sync
