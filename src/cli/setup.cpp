// Installing, uninstalling, and the start by double-click.
#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "install/install.hpp"

namespace yav::cli {

Error App::cmdInstall() {
  writeln(t(msgInstalling));
  auto [result, err] = install();
  if (auto e = asKind<install::OlderRunningError>(err)) {
    return fail(msgErrOlderYavRunning, {e->Old});
  }
  if (err) return fail(msgErrInstallFailed, {err});
  writeln(t(msgInstalledAt, {result.Exe}));
  if (!result.PathTypeLeftAlone.empty()) {
    writeln(t(msgPathTypeLeftAlone, {result.PathTypeLeftAlone, result.Dir}));
  } else if (result.PathTooLong > 0) {
    writeln(t(msgPathTooLong, {static_cast<long long>(result.PathTooLong), result.Dir,
                               static_cast<long long>(install::kMaxPathSetting)}));
  } else if (result.PathChanged) {
    writeln(t(msgPathAdded, {result.Dir}));
  } else if (!result.OnPath) {
    writeln(t(msgPathHint, {result.Dir}));
  }
  writeln();
  if (!claude::IsCLIInstalled()) {
    writeln(t(msgCLIMissing, {std::string(kClaudeInstallURL)}));
    writeln();
  }
  offerToSaveCurrentAccount();
  writeln(t(msgNextSteps));
  writeln(t(newTerminalStep()));
  writeln(t(msgNextStep2));
  writeln(t(msgNextStep3));
  writeln(t(msgNextStep4));
  writeln(t(msgNextStep5));
  if (msgKey step = completionStep(); step != msgNone) writeln(t(step));
  return {};
}

void App::offerToSaveCurrentAccount() {
  auto [live, err] = claude::ReadLogin(paths);
  if (err) return;
  claude::Account account = live.AccountInfo();
  // A store that cannot be read is reported by the save, if the person wants one.
  if (store.FindByUUID(account.UUID).value.found) return;
  if (confirmDefaultYes(t(msgConfirmSaveCurrent, {account.Email}))) {
    // A failed save must not fail the installation that already happened.
    if (Error aerr = cmdAdd("")) writeln(t(msgSaveFailed, {formatError(aerr)}));
  }
  writeln();
}

Error App::cmdUninstall() {
  const std::string& root = store.Root();
  if (!confirm(t(msgConfirmUninstall, {root}))) {
    writeln(t(msgCanceled));
    return {};
  }
  if (Error err = uninstall()) return fail(msgErrUninstallFailed, {err});
  writeln(t(msgUninstalled, {root}));
  return {};
}

Error App::runDoubleClick(const Context& ctx) {
  if (Error err = recoverSessions()) return err;
  if (isInstalled()) return cmdMenu(ctx);
  writeln(t(msgWelcome));
  writeln();
  if (!confirmDefaultYes(t(msgConfirmInstall))) {
    writeln(t(msgCanceled));
    return {};
  }
  writeln();
  return cmdInstall();
}

void App::waitForEnter() {
  (void)readLine("\n" + t(msgPressEnter));
}

}  // namespace yav::cli
