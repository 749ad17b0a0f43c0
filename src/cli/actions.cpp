// Switching accounts, the account menu, login and logout.
#include <charconv>

#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "session/session.hpp"

namespace yav::cli {

Error App::cmdUse(const Context& ctx, const std::string& name) {
  if (Error err = exclusive()) return err;
  auto [full, rerr] = store.Resolve(name);
  if (rerr) return rerr;
  if (Error err = refuseIfInSession(full)) return err;
  // The target is read completely before anything is written.
  auto [target, lerr] = store.Load(full);
  if (lerr) return lerr;
  if (std::string live = liveInSession();
      !live.empty() && target.AccountInfo().UUID != activeUUID()) {
    return makeError<session::LiveRunningError>(live, full);
  }
  auto [alreadyLive, serr] = sync::Switch(files(), full, target);
  if (serr) return serr;
  std::string email = target.AccountInfo().Email;
  if (alreadyLive) {
    writeln(t(msgAlreadyUsing, {full, email}));
    return {};
  }
  writeln(t(msgSwitched, {full, email}));
  printRunningNote(ctx);
  return {};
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

void App::printRunningNote(const Context& ctx) {
  if (isRunning && isRunning(ctx)) writeln(t(msgRunningFollows));
}

Error App::cmdLogin(const Context& ctx, const std::string& email) {
  if (!email.empty() && !claude::IsValidEmail(email)) return fail(msgErrInvalidEmail, {email});
  if (Error err = exclusive()) return err;
  // A login to an account that a session holds would make it refreshable
  // in two places. One without an address cannot be told before the browser.
  if (!email.empty()) {
    auto [profiles, lerr] = store.List();
    if (lerr) return lerr;
    for (const profile::Profile& p : profiles) {
      if (text::equalFold(p.Account.Email, email)) {
        if (Error serr = refuseIfInSession(p.Name)) return serr;
      }
    }
  }
  // Whatever account the browser gives, it would take the live files away.
  if (Error serr = refuseIfLiveInSession("")) return serr;
  if (Error err = sync::Backup(files())) return err;
  if (Error err = sync::SaveOutgoing(files(), nameCheck())) return err;
  // Claude Code takes its own locks while it logs in.
  Error lerr = claude::AuthLogin(ctx, email);
  // Ctrl+C meant no to this login, whatever claude made of it (claude.cmd
  // under cmd.exe can end with status 0): what it left is not saved.
  if (ctx.cancelled()) return fail(msgErrLoginCanceled, {});
  if (lerr) return lerr;
  auto [name, err] = sync::SaveLive(files(), nameCheck());
  if (err) return err;
  writeln(t(msgLoggedIn, {name}));
  printRunningNote(ctx);
  return {};
}

Error App::cmdLogout(const Context& ctx) {
  if (Error err = exclusive()) return err;
  auto [live, err] = claude::ReadLogin(paths);
  if (err) return err;
  claude::Account account = live.AccountInfo();
  auto [found, ferr] = store.FindByUUID(account.UUID);
  if (ferr) return ferr;
  if (found.found) {
    if (Error serr = refuseIfInSession(found.name)) return serr;
  }
  if (Error serr = refuseIfLiveInSession("")) return serr;
  std::string question = found.found ? t(msgConfirmLogoutRemove, {account.Email, found.name})
                                     : t(msgConfirmLogout, {account.Email});
  if (!confirm(question)) {
    writeln(t(msgCanceled));
    return {};
  }
  if (Error berr = sync::Backup(files())) return berr;
  if (Error lerr = claude::AuthLogout(ctx)) return lerr;
  if (found.found) {
    if (Error rerr = store.Remove(found.name)) return rerr;
  }
  writeln(t(msgLoggedOut, {account.Email}));
  return {};
}

}  // namespace yav::cli
