// Saving, listing, showing and removing profiles.
#include "claude/session.hpp"
#include "cli/app.hpp"

namespace yav::cli {

Error App::checkProfileName(const std::string& name) const {
  if (Error err = profile::ValidateName(name)) return err;
  // A profile named like a command could never be reached as `yav <name>`.
  if (isCommandName(name)) return fail(msgErrReservedName, {name});
  return {};
}

Error App::cmdAdd(const std::string& name) {
  auto [live, err] = claude::ReadSession(paths);
  if (err) return err;
  claude::Account account = live.AccountInfo();
  std::string chosen = name.empty() ? account.Email : name;
  if (Error cerr = checkProfileName(chosen)) return cerr;

  // One account, one profile: a second copy would fall out of date at the
  // next switch, which refreshes only the first one found.
  profile::Store::Found found = store.FindByUUID(account.UUID);
  if (found.found && found.name != chosen) {
    return fail(msgErrAlreadySaved, {account.Email, found.name, found.name});
  }
  // Writing over another account's profile would lose that login for good.
  if (!found.found) {
    if (auto [other, lerr] = store.Load(chosen);
        !lerr && other.AccountInfo().UUID != account.UUID) {
      return fail(msgErrNameTaken, {chosen});
    }
  }

  if (Error berr = store.BackupOnce(paths.Credentials, paths.Config)) return berr;
  // After a switch cut off between its two writes the profile already holds
  // this account's newest tokens, and the live ones are another account's.
  if (!(found.found && tornLogin(live, account.UUID))) {
    if (Error serr = store.Save(chosen, live)) return serr;
  }
  writeln(t(msgSaved, {chosen, account.Email}));
  return {};
}

Error App::cmdList() {
  auto [profiles, err] = store.List();
  if (err) return err;
  if (profiles.empty()) {
    writeln(t(msgNoProfiles));
    return {};
  }
  if (profiles.size() == 1) {
    writeln(t(msgOneProfile));
  } else {
    writeln(t(msgNProfiles, {profiles.size()}));
  }
  printProfiles(profiles, false);
  return {};
}

Error App::cmdCurrent() {
  auto [live, err] = claude::ReadSession(paths);
  if (err) return err;
  claude::Account account = live.AccountInfo();
  profile::Store::Found found = store.FindByUUID(account.UUID);
  std::string first = found.found ? found.name : t(msgNotSaved);
  // Tab-separated so that scripts can cut the fields apart.
  writef("%s\t%s\t%s\n", {first, account.Email, capitalize(account.Plan)});
  return {};
}

Error App::cmdRemove(const std::string& name) {
  auto [full, err] = store.Resolve(name);
  if (err) return err;
  if (!confirm(t(msgConfirmRemove, {full}))) {
    writeln(t(msgCanceled));
    return {};
  }
  if (Error rerr = store.Remove(full)) return rerr;
  writeln(t(msgRemoved, {full}));
  return {};
}

}  // namespace yav::cli
