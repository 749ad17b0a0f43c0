// Installing, uninstalling, and the start by double-click.
#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "install/install.hpp"

namespace yav::cli {

Error App::cmdInstall() {
  writeln(t(MsgInstalling));
  auto [result, err] = install();
  if (auto e = asKind<install::OlderRunningError>(err)) {
    return fail(MsgErrOlderYavRunning, {e->old});
  }
  if (err) return fail(MsgErrInstallFailed, {err});
  writeln(t(MsgInstalledAt, {result.exe}));
  if (!result.pathTypeLeftAlone.empty()) {
    writeln(t(MsgPathTypeLeftAlone, {result.pathTypeLeftAlone, result.dir}));
  } else if (result.pathTooLong > 0) {
    writeln(t(MsgPathTooLong, {static_cast<long long>(result.pathTooLong), result.dir,
                               static_cast<long long>(install::kMaxPathSetting)}));
  } else if (result.pathChanged) {
    writeln(t(MsgPathAdded, {result.dir}));
  } else if (!result.onPath) {
    writeln(t(MsgPathHint, {result.dir}));
  }
  writeln();
  if (!claude::isCLIInstalled()) {
    writeln(t(MsgCLIMissing, {std::string(kClaudeInstallURL)}));
    writeln();
  }
  offerToSaveCurrentAccount();
  writeln(t(MsgNextSteps));
  writeln(t(newTerminalStep()));
  writeln(t(MsgNextStep2));
  writeln(t(MsgNextStep3));
  writeln(t(MsgNextStep4));
  writeln(t(MsgNextStep5));
  if (MsgKey step = completionStep(); step != MsgNone) writeln(t(step));
  return {};
}

void App::offerToSaveCurrentAccount() {
  auto [live, err] = claude::readLogin(paths);
  if (err) return;
  claude::Account account = live.accountInfo();
  // A store that cannot be read is reported by the save, if the person wants one.
  if (store.findByAccount(account).value.found) return;
  if (confirmDefaultYes(t(MsgConfirmSaveCurrent, {account.email}))) {
    // A failed save must not fail the installation that already happened.
    if (Error aerr = cmdAdd("")) writeln(t(MsgSaveFailed, {formatError(aerr)}));
  }
  writeln();
}

Error App::cmdUninstall() {
  const std::string& root = store.root();
  if (!confirm(t(MsgConfirmUninstall, {root}))) {
    writeln(t(MsgCanceled));
    return {};
  }
  if (Error err = uninstall()) return fail(MsgErrUninstallFailed, {err});
  writeln(t(MsgUninstalled, {root}));
  return {};
}

Error App::runDoubleClick(const Context& ctx) {
  if (Error err = refuseLiveInYavFolder()) return err;
  // Both the menu and the offer to save the account take the lock when
  // they change something, and put away what was left then.
  if (Error err = recoverIfFree()) return err;
  if (isInstalled()) return cmdMenu(ctx);
  writeln(t(MsgWelcome));
  writeln();
  if (!confirmDefaultYes(t(MsgConfirmInstall))) {
    writeln(t(MsgCanceled));
    return {};
  }
  writeln();
  return cmdInstall();
}

void App::waitForEnter() {
  (void)readLine("\n" + t(MsgPressEnter));
}

}  // namespace yav::cli
