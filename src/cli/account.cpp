// Saving, listing, showing and removing profiles.
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "cli/table.hpp"

namespace yav::cli {

Error App::checkProfileName(const std::string& name) const {
  if (Error err = profile::ValidateName(name)) return err;
  if (profile::IsDeviceName(name)) return makeError<profile::InvalidNameError>(name, true);
  // A profile named like a command could never be reached as `yav <name>`.
  if (isCommandName(name)) return fail(msgErrReservedName, {name});
  return {};
}

Error App::cmdAdd(const std::string& name) {
  if (Error err = exclusive()) return err;
  auto [added, err] = sync::Add(files(), name, nameCheck());
  if (err) return err;
  writeln(t(msgSaved, {added.name, added.email}));
  return {};
}

sync::NameCheck App::nameCheck() const {
  return [this](const std::string& name) { return checkProfileName(name); };
}

Error App::cmdList(const std::string& format) {
  if (!format.empty() && format != "--json" && format != "--names") return badFlag("ls", format);
  auto [profiles, err] = store.List();
  if (format == "--names") {
    // Read by shell completion while the person types: quiet, whatever. A
    // folder made by hand can bear any name, and a shell may expand what it
    // is offered, so only names yav itself would give a profile are listed.
    for (const profile::Profile& p : profiles) {
      if (!profile::ValidateName(p.Name)) writeln(p.Name);
    }
    return {};
  }
  if (err) return err;
  if (format == "--json") return printProfilesJSON(profiles);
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

Error App::cmdCurrent(const std::string& format) {
  if (format == "--json") return printCurrentJSON();
  if (!format.empty()) return badFlag("current", format);
  if (!cutOff.empty()) return fail(msgCutOffPending, {cutOff});
  auto [live, err] = claude::ReadUsableLogin(paths);
  if (err) return err;
  claude::Account account = live.AccountInfo();
  auto [found, ferr] = store.FindByUUID(account.UUID);
  if (ferr) return ferr;
  std::string first = found.found ? found.name : t(msgNotSaved);
  // Tab-separated so that scripts can cut the fields apart.
  writef("%s\t%s\t%s\n", {first, account.Email, planText(account, live.TokenInfo())});
  return {};
}

Error App::cmdRemove(const std::string& name) {
  if (Error xerr = exclusive()) return xerr;
  auto [full, err] = store.Resolve(name);
  if (err) return err;
  if (Error serr = refuseIfInSession(full)) return serr;
  if (Error serr = refuseIfLiveInSession(full)) return serr;
  if (!confirm(t(msgConfirmRemove, {full}))) {
    writeln(t(msgCanceled));
    return {};
  }
  if (Error rerr = store.Remove(full)) return rerr;
  writeln(t(msgRemoved, {full}));
  return {};
}

}  // namespace yav::cli
