// Start-up, dispatch, the error line and the output operations.
#include "cli/app.hpp"

#include <optional>
#include <string_view>

#include "atomicfile/atomicfile.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "config/config.hpp"
#include "keychain/keychain.hpp"
#include "session/session.hpp"

namespace yav::cli {

std::string App::t(MsgKey key) const {
  const Catalog* cat = catalogFor(lang);
  if (cat == nullptr) cat = &messagesEN;
  if (key < 0 || key >= MsgCount) return {};
  std::string_view s = (*cat)[key];
  if (s.empty() && cat != &messagesEN) s = messagesEN[key];
  return std::string(s);
}

namespace {

// Names, e-mail addresses and paths come from files anyone may have written;
// in a text for people their control characters show as escapes rather
// than reach the terminal.
std::vector<text::Arg> visibleArgs(const std::vector<text::Arg>& args) {
  std::vector<text::Arg> out;
  out.reserve(args.size());
  for (const text::Arg& a : args) {
    if (auto s = std::get_if<std::string>(&a.value())) {
      out.emplace_back(text::visible(*s));
    } else {
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace

std::string App::t(MsgKey key, const std::vector<text::Arg>& args) const {
  if (args.empty()) return t(key);
  return text::format(t(key), visibleArgs(args));
}

Error App::fail(MsgKey key, const std::vector<text::Arg>& args) const {
  return newError(t(key, args));
}

void App::writeln() const {
  out->write("\n");
}

void App::writeln(std::string_view line) const {
  std::string s(line);
  s += '\n';
  out->write(s);
}

void App::writef(std::string_view fmt, const std::vector<text::Arg>& args) const {
  out->write(text::format(fmt, visibleArgs(args)));
}

void App::printVersion() const {
  writef("yav %s\n", {version});
}

Error App::cmdVersion() {
  printVersion();
  return {};
}

std::string capitalize(std::string_view s) {
  if (s.empty()) return {};
  text::Rune r = text::decodeRune(s, 0);
  std::string outText;
  text::appendRune(outText, text::toUpper(r.cp));
  outText.append(s.substr(r.size));
  return outText;
}

std::string App::formatError(const Error& err) const {
  if (isError(err, claude::ErrNotLoggedIn)) return t(MsgErrNotLoggedIn);
  if (isError(err, claude::ErrCLINotFound)) return t(MsgErrCLINotFound);
  if (auto e = asKind<profile::NotFoundError>(err)) return t(MsgErrNoProfile, {e->name});
  if (auto e = asKind<profile::InvalidNameError>(err)) {
    return t(e->device ? MsgErrDeviceName : MsgErrInvalidName, {e->name});
  }
  if (auto e = asKind<profile::AmbiguousNameError>(err)) {
    return t(MsgErrAmbiguous, {e->input, text::join(e->matches, ", ")});
  }
  if (auto e = asKind<claude::CommandError>(err)) {
    return t(MsgErrCommandFailed, {text::join(e->args, " "), e->err});
  }
  if (auto e = asKind<sync::LiveNotSavedError>(err)) {
    // The plain 'yav add' would take the e-mail address as the name.
    if (checkProfileName(e->email)) return t(MsgErrLiveNotSavedName, {e->email});
    return t(MsgErrLiveNotSaved, {e->email});
  }
  if (auto e = asKind<sync::NeedsNameError>(err)) return t(MsgErrNeedsName, {e->email});
  if (auto e = asKind<sync::EmptyLiveError>(err)) {
    if (!e->item.empty()) return t(MsgErrEmptyLiveItem, {e->item});
    return t(MsgErrEmptyLive, {e->path});
  }
  if (auto e = asKind<keychain::RefusedError>(err)) {
    std::string said = e->said.empty() ? "" : ": " + e->said;
    MsgKey msg = e->op == "write"    ? MsgErrKeychainWrite
                 : e->op == "delete" ? MsgErrKeychainDelete
                                     : MsgErrKeychainRead;
    return t(msg, {e->service, e->status, said});
  }
  if (auto e = asKind<keychain::NotStoredError>(err)) {
    return t(MsgErrKeychainNotStored, {e->service});
  }
  if (auto e = asKind<keychain::TooLongError>(err)) {
    return t(MsgErrKeychainTooLong, {static_cast<long long>(e->size)});
  }
  if (auto e = asKind<sync::EmptyProfileError>(err)) return t(MsgErrEmptyProfile, {e->path});
  if (auto e = asKind<claude::UndoneError>(err)) {
    return t(MsgErrSwitchUndone, {formatError(e->err)});
  }
  if (auto e = asKind<claude::SplitError>(err)) return t(MsgErrSwitchSplit, {formatError(e->err)});
  if (auto e = asKind<claude::ConfigChangedError>(err)) return t(MsgErrConfigChanged, {e->path});
  if (auto e = asKind<sync::AlreadySavedError>(err)) {
    return t(MsgErrAlreadySaved, {e->email, e->name, e->name});
  }
  if (auto e = asKind<sync::NameTakenError>(err)) return t(MsgErrNameTaken, {e->name});
  if (auto e = asKind<sync::NoAccountIdError>(err)) return t(MsgErrNoAccountId, {e->email});
  if (auto e = asKind<lock::BusyError>(err)) {
    using Found = lock::BusyError::Found;
    MsgKey msg = e->what == Found::File         ? MsgErrLockFile
                 : e->what == Found::FullFolder ? MsgErrLockFull
                 : e->what == Found::OldFolder  ? MsgErrLockOld
                                                : MsgErrLockBusy;
    return t(msg, {e->path});
  }
  if (auto e = asKind<atomicfile::FolderInTheWayError>(err)) {
    return t(MsgErrFolderInTheWay, {e->path});
  }
  if (auto e = asKind<sync::DamagedProfileError>(err)) return t(MsgErrDamagedProfile, {e->path});
  if (auto e = asKind<session::RunningError>(err)) return t(MsgErrSessionRunning, {e->name});
  if (auto e = asKind<session::MovedError>(err)) {
    return t(MsgErrSessionMoved, {e->name, e->holder});
  }
  if (auto e = asKind<session::LiveRunningError>(err)) {
    return t(MsgErrLiveInSession, {e->name, e->other});
  }
  if (auto e = asKind<session::FolderError>(err)) {
    return t(MsgErrSessionFolder, {e->path, formatError(e->err)});
  }
  if (auto e = asKind<session::LinkError>(err)) return t(MsgErrSessionLink, {e->path});
  if (auto e = asKind<session::DamagedError>(err)) {
    const std::string why = formatError(e->err);
    if (e->kept.empty()) {
      return t(MsgSessionDamagedNothingKept, {e->folder, e->name, why, e->name, e->name, e->name});
    }
    return t(MsgSessionDamaged, {e->folder, e->name, why, e->kept, e->name, e->name, e->name});
  }
  if (isError(err, lock::ErrCanceled)) return t(MsgCanceled);
  return capitalize(err.message());
}

Error App::exclusive() {
  // Claude Code in this terminal uses the session's folder, and the files
  // a command here would change are another terminal's concern.
  if (!sessionName.empty()) return fail(MsgErrInsideSession, {sessionName});
  return takeRunLock();
}

std::string App::runLockPath() const {
  return fs::join({store.root(), "yav.lock"});
}

Error App::takeRunLock() {
  if (runLock.held()) return {};
  if (Error err = fs::mkdirAll(store.root(), 0700)) return err;
  lock::Wait wait{ctx, [this] { writeln(t(MsgWaitingForYav)); }};
  // Another yav may be in the middle of a login in the browser: wait as
  // long as it takes, or until Ctrl+C.
  wait.limit = std::chrono::milliseconds(0);
  auto [held, err] = lock::takeRun(runLockPath(), wait);
  if (err) return err;
  runLock = std::move(held);
  // A session folder that a killed run left halfway into the current
  // layout may hold an account's newest tokens: it is put where every
  // command looks before any of them reads a profile. What cannot be
  // finished is tried again, and said, by the recovery of sessions.
  (void)session::finishMoves(store);
  return {};
}

sync::Files App::files() const {
  // Only a run that holds yav's own lock may clear up after one that was
  // killed while it held Claude Code's locks.
  std::string journal = runLock.held() ? fs::join({store.root(), "claude-locks.journal"}) : "";
  return {paths,
          store,
          {ctx, [this] { writeln(t(MsgWaitingForClaude)); }},
          journal,
          [this](const sync::Notice& n) { tellNotice(n); }};
}

Error App::recoverSessions(bool inside) {
  // Inside a session, its own folder is in use, and the others can wait
  // for a yav run outside, unless the command needs them put away.
  if ((!sessionName.empty() && !inside) || !session::needsRecovery(store)) return {};
  if (Error err = takeRunLock()) return err;
  auto [done, err] = session::recover(files(), nameCheck());
  for (const std::string& name : done.names) writeln(t(MsgRecoveredSession, {name}));
  // One damaged folder must not stop commands that have nothing to do with it.
  for (const Error& damaged : done.damaged) writeln(formatError(damaged));
  return err;
}

void App::settleCutOff(bool finish) {
  cutOff = sync::cutOffSwitch(files());
  // A session's folder is never switched.
  if (cutOff.empty() || !finish || !sessionName.empty()) return;
  if (!runLock.held()) {
    auto [run, err] = lock::tryRun(runLockPath(), lock::Share::Exclusive);
    if (!err && run.held()) runLock = std::move(run);
  }
  if (runLock.held()) {
    // A run that only looks must not wait for Claude Code either.
    sync::Files now = files();
    now.wait.limit = std::chrono::milliseconds(1);
    now.wait.notice = nullptr;
    if (!sync::finishCutOff(now)) cutOff = sync::cutOffSwitch(now);
  }
}

void App::tellNotice(const sync::Notice& n) const {
  using Kind = sync::Notice::Kind;
  switch (n.kind) {
    case Kind::EmptyLive:
      writeln(t(MsgEmptyLive, {n.path}));
      return;
    case Kind::EmptyLiveItem:
      writeln(t(MsgEmptyLiveItem, {n.path}));
      return;
    case Kind::KeptUnknown:
      writeln(t(MsgKeptUnknown, {n.path}));
      return;
    case Kind::KeptPrevious:
      writeln(t(MsgKeptPrevious, {n.name, n.path}));
      return;
    case Kind::FinishedSwitch:
      writeln(t(MsgFinishedSwitch, {n.name}));
      return;
    case Kind::KeptCutOff:
      writeln(t(MsgKeptCutOff, {n.name, n.path}));
      return;
    case Kind::StrayNote:
      writeln(t(MsgStrayNote, {n.path, n.name}));
      return;
  }
}

Error App::run(const Context& ctx, const std::vector<std::string>& args) {
  const std::string first = args.empty() ? std::string() : args[0];
  if (first == "-h" || first == "--help") {
    printHelp();
    return {};
  }
  if (first == "-v" || first == "--version") {
    printVersion();
    return {};
  }
  const Command* cmd = findCommand(first);
  // Every command first puts right what a killed session left, except
  // those that touch no login and those whose output a program reads.
  const bool touchesLogin = cmd == nullptr || cmd->touchesLogin;
  const bool forPrograms =
      cmd != nullptr && (cmd->forPrograms || (args.size() > 1 && args[1].starts_with("--")));
  if (touchesLogin && !forPrograms) {
    if (Error err = recoverSessions()) return err;
  }
  if (touchesLogin) {
    settleCutOff(!forPrograms);
    // What changes the login finishes the switch itself, waiting as long as
    // it must; `current` says it in its error, programs' output its own way.
    const bool onlyLooks = args.empty() || (cmd != nullptr && cmd->onlyLooks);
    if (!cutOff.empty() && !forPrograms && onlyLooks) writeln(t(MsgCutOffPending, {cutOff}));
  }
  // Claude Code names both files on every run while both are there; what
  // shows or changes the login says which one it means.
  const bool showsLogin = cmd == nullptr || cmd->showsLogin;
  if (showsLogin && !forPrograms && !paths.passedOverConfig.empty()) {
    writeln(t(MsgTwoConfigs, {paths.config, paths.passedOverConfig}));
  }
  if (args.empty()) return cmdMenu(ctx);
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == nullptr) return runShortcut(ctx, first, rest);
  return runCommand(ctx, *cmd, rest);
}

Error App::runShortcut(const Context& ctx, const std::string& first,
                       const std::vector<std::string>& rest) {
  if (!first.empty() && first[0] == '-') return fail(MsgErrUnknownFlag, {first});
  if (!rest.empty()) return fail(MsgErrUnknownCommand, {first});
  return cmdUse(ctx, first);
}

yav::Result<std::string> App::checkArgs(const Command& cmd,
                                        const std::vector<std::string>& rest) const {
  std::size_t least = cmd.arg.required ? 1 : 0;
  std::size_t most = (cmd.arg.required || cmd.arg.label != MsgNone) ? 1 : 0;
  if (rest.size() < least || (rest.size() > most && cmd.passes == MsgNone)) {
    return {{}, fail(MsgErrArgCount, {usageLine(cmd), cmd.name})};
  }
  return {rest.empty() ? std::string() : rest[0], {}};
}

std::string App::argLabel(const Command& cmd) const {
  if (cmd.arg.label == MsgNone) return {};
  const std::string name = t(cmd.arg.label);
  std::string label = cmd.arg.required ? "<" + name + ">" : "[" + name + "]";
  if (cmd.passes != MsgNone) label += " [" + t(cmd.passes) + "]";
  return label;
}

Error App::badFlag(std::string_view name, const std::string& arg) const {
  const Command* cmd = findCommand(name);
  if (cmd == nullptr || arg.starts_with('-')) return fail(MsgErrUnknownFlag, {arg});
  return fail(MsgErrArgCount, {usageLine(*cmd), cmd->name});
}

std::string App::usageLine(const Command& cmd) const {
  return std::string(text::trimSpace("yav " + cmd.name + " " + argLabel(cmd)));
}

Error App::runCommand(const Context& ctx, const Command& cmd,
                      const std::vector<std::string>& rest) {
  // What follows the argument of a command that passes arguments on is the
  // other program's, its --help included.
  std::size_t own = cmd.passes == MsgNone ? rest.size() : std::min<std::size_t>(rest.size(), 1);
  if (hasHelpFlag({rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(own)})) {
    printCommandHelp(cmd);
    return {};
  }
  auto [arg, err] = checkArgs(cmd, rest);
  if (err) return err;
  std::vector<std::string> passed;
  if (cmd.passes != MsgNone && rest.size() > 1) passed.assign(rest.begin() + 1, rest.end());
  return cmd.run(*this, ctx, arg, passed);
}

yav::Result<App> newDefaultApp(const std::string& version, const Context& ctx) {
  auto [paths, perr] = claude::defaultPaths();
  if (perr) return {{}, perr};
  auto [store, serr] = profile::defaultStore();
  if (serr) return {{}, serr};

  App app;
  app.paths = paths;
  app.store = store;
  app.configPath = fs::join({store.root(), "config.json"});
  app.version = version;
  app.ctx = ctx;
  app.in = &io::stdinLines(ctx);
  app.out = &io::standardOutput();
  app.color = env::get("NO_COLOR").empty() && enableANSI();
  app.isRunning = [folder = paths.folder](const Context& ctx) {
    return claude::isRunning(ctx, folder);
  };
  app.isInstalled = [] { return install::isInstalled(); };
  app.install = [] { return install::install(); };
  app.uninstall = [] { return install::uninstall(); };
  app.getenv = [](const std::string& name) { return env::get(name); };
  app.detectLang = [] { return i18n::detect(); };
  app.sessionName = session::nameOf(app.store, app.getenv("CLAUDE_CONFIG_DIR"));

  // A damaged settings file must not stop the program; what was read is used.
  auto [cfg, cfgErr] = config::load(app.configPath);
  (void)cfgErr;
  LangChoice choice = resolveLang(app.getenv("YAV_LANG"), cfg.language, app.detectLang);
  app.lang = choice.lang;
  app.langSrc = choice.source;
  return {std::move(app), {}};
}

int main(const std::vector<std::string>& args, const std::string& version) {
  Context ctx;
  InterruptGuard interrupt(ctx);
  // Claude Code runs the status line after every message and waits for its
  // answer: a file another program holds is taken as not there, and a
  // write that cannot be made at once is left to the next run.
  std::optional<fs::Impatient> impatient;
  if (args.size() == 1 && args[0] == "statusline") impatient.emplace();

  auto [app, startErr] = newDefaultApp(version, ctx);
  bool doubleClick = args.empty() && startedByDoubleClick();
  bool waitAtEnd = doubleClick && !startErr;

  Error err = startErr;
  if (!err) err = doubleClick ? app.runDoubleClick(ctx) : app.run(ctx, args);

  int status = app.exitStatus;
  if (err) {
    std::string line = startErr ? err.message() : app.formatError(err);
    // Errors of every layer can carry such texts, and none spans lines.
    io::standardError().write("yav: " + text::visible(line) + "\n");
    status = 1;
  }
  // The window of a double-click start stays open until Enter; other yav
  // runs need not wait for that.
  app.runLock = {};
  if (waitAtEnd) app.waitForEnter();
  return status;
}

}  // namespace yav::cli
