// Saving, listing, showing and removing profiles.
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "cli/table.hpp"

namespace yav::cli {

Error App::checkProfileName(const std::string& name) const {
  if (Error err = profile::validateName(name)) return err;
  if (auto why = profile::unportableName(name); why != profile::InvalidNameError::Why::Rules) {
    return makeError<profile::InvalidNameError>(name, why);
  }
  // A profile named like a command could never be reached as `yav <name>`.
  if (isCommandName(name)) return fail(MsgErrReservedName, {name});
  return {};
}

Error App::cmdAdd(const std::string& name) {
  if (Error err = exclusive()) return err;
  auto [added, err] = sync::add(files(), name, nameCheck());
  if (err) return err;
  writeln(t(MsgSaved, {added.name, added.email}));
  return {};
}

sync::NameCheck App::nameCheck() const {
  return [this](const std::string& name) { return checkProfileName(name); };
}

Error App::cmdList(const std::string& format) {
  if (!format.empty() && format != "--json" && format != "--names") return badFlag("ls", format);
  auto [profiles, err] = store.list();
  if (format == "--names") {
    // Read by shell completion while the person types: quiet, whatever. A
    // folder made by hand can bear any name, and a shell may expand what it
    // is offered, so only names yav itself would give a profile are listed.
    for (const profile::Profile& p : profiles) {
      if (!profile::validateName(p.name)) writeln(p.name);
    }
    return {};
  }
  if (err) return err;
  if (format == "--json") return printProfilesJSON(profiles);
  if (profiles.empty()) {
    writeln(t(MsgNoProfiles));
    return {};
  }
  if (profiles.size() == 1) {
    writeln(t(MsgOneProfile));
  } else {
    writeln(t(MsgNProfiles, {profiles.size()}));
  }
  printProfiles(profiles, false);
  return {};
}

Error App::cmdCurrent(const std::string& format) {
  if (format == "--json") return printCurrentJSON();
  if (!format.empty()) return badFlag("current", format);
  if (!cutOff.empty()) return newError(cutOffText());
  auto [live, err] = claude::readUsableLogin(paths);
  if (err) return err;
  claude::Account account = live.accountInfo();
  auto [found, ferr] = store.findByAccount(account);
  if (ferr) return ferr;
  std::string first = found.found ? found.name : t(MsgNotSaved);
  // Tab-separated so that scripts can cut the fields apart.
  writef("%s\t%s\t%s\n", {first, account.email, planText(account, live.tokenInfo())});
  return {};
}

Error App::cmdRemove(const std::string& name) {
  if (Error xerr = exclusive()) return xerr;
  auto [full, err] = store.resolve(name);
  if (err) return err;
  if (Error serr = refuseIfInSession(full)) return serr;
  if (Error serr = refuseIfLiveInSession(full)) return serr;
  if (!confirm(t(MsgConfirmRemove, {full}))) {
    writeln(t(MsgCanceled));
    return {};
  }
  if (Error rerr = store.remove(full)) return rerr;
  writeln(t(MsgRemoved, {full}));
  return {};
}

}  // namespace yav::cli
