// Switching accounts, the account menu, login and logout.
#include <charconv>

#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "session/session.hpp"

namespace yav::cli {

Error App::cmdUse(const Context& ctx, const std::string& name) {
  if (Error err = exclusive()) return err;
  auto [full, rerr] = store.resolve(name);
  if (rerr) return rerr;
  auto [target, lerr] = switchable(full);
  if (lerr) return lerr;
  return switchToLoaded(ctx, full, target);
}

Error App::switchToLoaded(const Context& ctx, const std::string& full,
                          const claude::Login& target) {
  auto [alreadyLive, serr] = sync::switchTo(files(), full, target);
  if (serr) return serr;
  std::string email = target.accountInfo().email;
  if (alreadyLive) {
    writeln(t(MsgAlreadyUsing, {full, email}));
    return {};
  }
  writeln(t(MsgSwitched, {full, email}));
  printRunningNote(ctx);
  return {};
}

Result<claude::Login> App::switchable(const std::string& full, bool overLiveRun) const {
  if (Error err = refuseIfInSession(full)) return {{}, err};
  // The target is read completely before anything is written.
  auto [target, lerr] = store.load(full);
  if (lerr) return {{}, lerr};
  if (std::string live = overLiveRun ? std::string() : liveInSession();
      !live.empty() && target.accountInfo().id() != activeAccountId()) {
    return {{}, makeError<session::LiveRunningError>(live, full)};
  }
  return {std::move(target), {}};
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
  auto [profiles, err] = store.list();
  if (err) return err;
  if (profiles.empty()) {
    writeln(t(MsgNoProfiles));
    writeln();
    printHelp();
    return {};
  }
  printProfiles(profiles, true);
  std::string answer = readLine(t(MsgMenuPrompt));
  if (answer.empty()) return {};
  long long n = 0;
  if (parseChoice(answer, n) && n >= 1 && n <= static_cast<long long>(profiles.size())) {
    return cmdUse(ctx, profiles[static_cast<std::size_t>(n - 1)].name);
  }
  return fail(MsgErrInvalidChoice, {answer});
}

void App::printRunningNote(const Context& ctx) {
  if (isRunning && isRunning(ctx)) writeln(t(MsgRunningFollows));
}

Error App::cmdLogin(const Context& ctx, const std::string& email) {
  if (!email.empty() && !claude::isValidEmail(email)) return fail(MsgErrInvalidEmail, {email});
  if (Error err = exclusive()) return err;
  // A login to an account that a session holds would make it refreshable
  // in two places. One without an address cannot be told before the browser.
  if (!email.empty()) {
    auto [profiles, lerr] = store.list();
    if (lerr) return lerr;
    for (const profile::Profile& p : profiles) {
      if (text::equalFold(p.account.email, email)) {
        if (Error serr = refuseIfInSession(p.name)) return serr;
      }
    }
  }
  // Whatever account the browser gives, it would take the live files away.
  if (Error serr = refuseIfLiveInSession("")) return serr;
  if (Error err = sync::backup(files())) return err;
  // Saved before the browser too, so that an account without a profile
  // stops the login before it starts.
  if (Error err = sync::saveOutgoing(files(), nameCheck())) return err;
  // The browser step takes minutes, in which a running Claude Code may
  // refresh the outgoing account's tokens in the live files: the new login
  // goes into a folder of yav's own, and only then, under the locks and
  // after the outgoing tokens are saved again, into the live files.
  auto [folder, ferr] = sync::prepareLoginFolder(files());
  if (ferr) return ferr;
  Error lerr = claude::authLogin(ctx, email, folder);
  // Ctrl+C meant no to this login, whatever claude made of it (claude.cmd
  // under cmd.exe can end with status 0): what it left is not installed.
  if (ctx.cancelled()) return fail(MsgErrLoginCanceled, {});
  if (lerr) return lerr;
  auto [name, err] = sync::installLogin(files(), folder, nameCheck());
  if (err) return err;
  writeln(t(MsgLoggedIn, {name}));
  printRunningNote(ctx);
  return {};
}

Error App::cmdLogout(const Context& ctx) {
  if (Error err = exclusive()) return err;
  auto [live, err] = claude::readLogin(paths);
  if (err) return err;
  claude::Account account = live.accountInfo();
  auto [found, ferr] = store.findByAccount(account);
  if (ferr) return ferr;
  if (found.found) {
    if (Error serr = refuseIfInSession(found.name)) return serr;
  }
  if (Error serr = refuseIfLiveInSession("")) return serr;
  std::string question = found.found ? t(MsgConfirmLogoutRemove, {account.email, found.name})
                                     : t(MsgConfirmLogout, {account.email});
  if (!confirm(question)) {
    writeln(t(MsgCanceled));
    return {};
  }
  if (Error berr = sync::backup(files())) return berr;
  if (Error kerr = sync::keepBehindItems(files())) return kerr;
  if (Error lerr = claude::authLogout(ctx)) return lerr;
  if (found.found) {
    if (Error rerr = store.remove(found.name)) return rerr;
  }
  writeln(t(MsgLoggedOut, {account.email}));
  return {};
}

}  // namespace yav::cli
