// Switching accounts, the account menu, login and logout.
#include <charconv>

#include "claude/cli.hpp"
#include "claude/session.hpp"
#include "cli/app.hpp"

namespace yav::cli {

Error App::cmdUse(const Context& ctx, const std::string& name) {
  auto [full, rerr] = store.Resolve(name);
  if (rerr) return rerr;
  // The target is read completely before anything is written.
  auto [target, lerr] = store.Load(full);
  if (lerr) return lerr;
  if (Error err = store.BackupOnce(paths.Credentials, paths.Config)) return err;
  auto [alreadyLive, serr] = syncLiveBack(full);
  if (serr) return serr;
  std::string email = target.AccountInfo().Email;
  if (alreadyLive) {
    writeln(t(msgAlreadyUsing, {full, email}));
    return {};
  }
  if (Error err = claude::WriteSession(paths, target)) return err;
  writeln(t(msgSwitched, {full, email}));
  printReloadHint(ctx);
  return {};
}

// Saves the live account's newest tokens into its own profile before the
// live files are overwritten; an account without a profile stops the switch,
// because overwriting its login would lose it for good.
yav::Result<bool> App::syncLiveBack(const std::string& target) {
  auto [live, err] = claude::ReadSession(paths);
  if (isError(err, claude::ErrNotLoggedIn)) return {false, {}};
  if (err) return {false, err};
  claude::Account account = live.AccountInfo();
  auto found = store.FindByUUID(account.UUID);
  if (!found.found) return {false, fail(msgErrLiveNotSaved, {account.Email})};
  auto [saved, lerr] = store.Load(found.name);
  if (lerr) return {false, lerr};
  if (saved.Credentials != live.Credentials && !tornLogin(live, account.UUID)) {
    if (Error serr = store.Save(found.name, live)) return {false, serr};
  }
  return {found.name == target, {}};
}

// A switch that stopped between its two writes (a crash, a power loss, a
// full disk) leaves another profile's tokens beside this account's name.
// Saving them under this account would overwrite its own newest tokens, which
// the switch had already saved into its profile, with another account's.
bool App::tornLogin(const claude::Session& live, const std::string& uuid) const {
  auto [profiles, err] = store.List();
  if (err) return false;
  for (const profile::Profile& p : profiles) {
    if (p.Account.UUID == uuid) continue;
    auto [other, lerr] = store.Load(p.Name);
    if (!lerr && other.Credentials == live.Credentials) return true;
  }
  return false;
}

namespace {

// A base-10 integer with an optional sign, the whole text, within int64.
bool parseChoice(const std::string& s, long long& n) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, n);
  return ec == std::errc() && ptr == last;
}

}  // namespace

Error App::cmdMenu(const Context& ctx) {
  auto [profiles, err] = store.List();
  if (err) return err;
  if (profiles.empty()) {
    writeln(t(msgNoProfiles));
    writeln();
    printHelp();
    return {};
  }
  printProfiles(profiles, true);
  std::string answer = readLine(t(msgMenuPrompt));
  if (answer.empty()) return {};
  long long n = 0;
  if (parseChoice(answer, n) && n >= 1 && n <= static_cast<long long>(profiles.size())) {
    return cmdUse(ctx, profiles[static_cast<std::size_t>(n - 1)].Name);
  }
  return fail(msgErrInvalidChoice, {answer});
}

void App::printReloadHint(const Context& ctx) {
  if (isRunning && isRunning(ctx)) writeln(t(msgReloadHint));
}

yav::Result<std::string> App::saveLive() {
  auto [live, err] = claude::ReadSession(paths);
  if (err) return {{}, err};
  claude::Account account = live.AccountInfo();
  auto found = store.FindByUUID(account.UUID);
  std::string name = found.name;
  if (!found.found) {
    name = account.Email;
    if (Error cerr = checkProfileName(name)) return {{}, cerr};
    // A profile of that name that the id lookup did not find belongs to
    // another account; saving over it would lose that login.
    if (auto [other, lerr] = store.Load(name); !lerr) {
      return {{}, fail(msgErrNameTaken, {name})};
    }
  }
  if (found.found && tornLogin(live, account.UUID)) return {name, {}};
  if (Error serr = store.Save(name, live)) return {{}, serr};
  return {name, {}};
}

Error App::cmdLogin(const Context& ctx, const std::string& email) {
  if (!email.empty() && !claude::IsValidEmail(email)) return fail(msgErrInvalidEmail, {email});
  if (Error err = store.BackupOnce(paths.Credentials, paths.Config)) return err;
  if (auto [name, err] = saveLive(); err && !isError(err, claude::ErrNotLoggedIn)) return err;
  if (Error err = claude::Login(ctx, email)) return err;
  auto [name, err] = saveLive();
  if (err) return err;
  writeln(t(msgLoggedIn, {name}));
  printReloadHint(ctx);
  return {};
}

Error App::cmdLogout(const Context& ctx) {
  auto [live, err] = claude::ReadSession(paths);
  if (err) return err;
  claude::Account account = live.AccountInfo();
  auto found = store.FindByUUID(account.UUID);
  std::string question = found.found ? t(msgConfirmLogoutRemove, {account.Email, found.name})
                                     : t(msgConfirmLogout, {account.Email});
  if (!confirm(question)) {
    writeln(t(msgCanceled));
    return {};
  }
  if (Error berr = store.BackupOnce(paths.Credentials, paths.Config)) return berr;
  if (Error lerr = claude::Logout(ctx)) return lerr;
  if (found.found) {
    if (Error rerr = store.Remove(found.name)) return rerr;
  }
  writeln(t(msgLoggedOut, {account.Email}));
  return {};
}

}  // namespace yav::cli
