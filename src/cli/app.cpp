// Start-up, dispatch, the error line and the output operations.
#include "cli/app.hpp"

#include <optional>
#include <string_view>

#include "atomicfile/atomicfile.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "claude/cli.hpp"
#include "claude/config_file.hpp"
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
    using Why = profile::InvalidNameError::Why;
    MsgKey msg = e->why == Why::Device        ? MsgErrDeviceName
                 : e->why == Why::OwnFile     ? MsgErrOwnFileName
                 : e->why == Why::TrailingDot ? MsgErrTrailingDotName
                                              : MsgErrInvalidName;
    return t(msg, {e->name});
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
  // Before the kinds it may wrap: a switch stopped halfway says so first.
  if (auto e = asKind<claude::SplitError>(err)) return t(MsgErrSwitchSplit, {formatError(e->err)});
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
  if (auto e = asKind<keychain::NoAnswerError>(err)) {
    return t(MsgErrKeychainNoAnswer,
             {e->service, static_cast<long long>(keychain::kAnswerLimit.count())});
  }
  if (auto e = asKind<keychain::TooLongError>(err)) {
    return t(MsgErrKeychainTooLong, {static_cast<long long>(e->size)});
  }
  if (auto e = asKind<sync::EmptyProfileError>(err)) return t(MsgErrEmptyProfile, {e->path});
  if (auto e = asKind<claude::UndoneError>(err)) {
    return t(MsgErrSwitchUndone, {formatError(e->err)});
  }
  if (auto e = asKind<claude::ConfigChangedError>(err)) return t(MsgErrConfigChanged, {e->path});
  if (auto e = asKind<fs::TooLargeError>(err)) {
    return t(MsgErrConfigTooLarge, {e->path, static_cast<long long>((e->most + 1) >> 20)});
  }
  if (auto e = asKind<sync::AlreadySavedError>(err)) {
    return t(MsgErrAlreadySaved, {e->email, e->name, e->name});
  }
  if (auto e = asKind<sync::NameTakenError>(err)) return t(MsgErrNameTaken, {e->name});
  if (auto e = asKind<sync::NoAccountIdError>(err)) return t(MsgErrNoAccountId, {e->email});
  if (auto e = asKind<sync::SplitLoginError>(err)) {
    return t(MsgErrSplitLogin, {e->credentials, e->config});
  }
  if (auto e = asKind<sync::SharedCredentialsError>(err)) {
    return t(MsgErrSharedCredentials, {e->credentials, e->config, e->other});
  }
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
    if (e->stayed) return t(MsgSessionDamagedStayed, {e->folder, e->name, why});
    if (e->kept.empty()) {
      return t(MsgSessionDamagedNothingKept, {e->folder, e->name, why, e->name, e->name, e->name});
    }
    return t(MsgSessionDamaged, {e->folder, e->name, why, e->kept, e->name, e->name, e->name});
  }
  if (isError(err, lock::ErrCanceled)) return t(MsgCanceled);
  return capitalize(err.message());
}

Error App::exclusive(bool forLogins) {
  // Claude Code in this terminal uses the session's folder, and the files
  // a command here would change are another terminal's concern.
  if (!sessionName.empty()) return fail(MsgErrInsideSession, {sessionName});
  if (Error err = takeRunLock()) return err;
  // A look left these for later: the tokens go home before anything changes.
  if (putAwayLeft) {
    putAwayLeft = false;
    if (Error err = recoverSessions()) return err;
  }
  // A switch cut off halfway leaves Claude Code's tokens beside another
  // account's name: a command that changes logins reads them only once the
  // switch is put right, waiting for Claude Code's locks as long as a switch
  // would, and goes no further when it cannot be.
  if (!forLogins || sync::cutOffSwitch(files()).empty()) return {};
  Error err = sync::finishCutOff(files());
  cutOff = sync::cutOffSwitch(files());
  return err;
}

Error App::refuseLiveInYavFolder() const {
  const std::string& root = store.root();
  const std::string own = sessionName.empty() ? std::string() : session::homeOf(store, sessionName);
  auto inside = [&](const std::string& place) {
    return !place.empty() && fs::within(place, root) && (own.empty() || !fs::within(place, own));
  };
  for (const char* var : {"CLAUDE_SECURESTORAGE_CONFIG_DIR", "CLAUDE_CONFIG_DIR"}) {
    if (std::string value = getenv(var); inside(value)) {
      return fail(MsgErrLiveVarInYavFolder, {std::string(var), value, root});
    }
  }
  // Reached through a link. Claude Code's files themselves are never
  // opened for this: on Windows a handle open on a file makes Claude Code's
  // rename over it fail, and every command asks. The folder a write lands
  // in tells where it is.
  if (inside(paths.folder)) return fail(MsgErrLivePathInYavFolder, {paths.folder, root});
  for (const std::string& file : {paths.config, paths.credentials}) {
    auto [target, err] = atomicfile::replacedFile(file);
    if (inside(fs::dir(err ? file : target))) {
      return fail(MsgErrLivePathInYavFolder, {file, root});
    }
  }
  return {};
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

bool App::tryRunLock() {
  if (runLock.held()) return true;
  auto [run, err] = lock::tryRun(runLockPath(), lock::Share::Exclusive);
  if (!err && run.held()) runLock = std::move(run);
  return runLock.held();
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

Error App::recoverIfFree() {
  if (!sessionName.empty() || !session::needsRecovery(store)) return {};
  const bool had = runLock.held();
  if (!tryRunLock()) {
    // The folders hold the accounts' newest tokens, and stay as they are.
    putAwayLeft = true;
    return {};
  }
  Error err = recoverSessions();
  // The menu waits for an answer: other runs need not wait for that.
  if (!had) runLock = {};
  return err;
}

void App::settleCutOff(bool finish) {
  cutOff = sync::cutOffSwitch(files());
  if (cutOff.empty()) return;
  // Every switch is made under the run lock: a note that another yav holds
  // it over is most likely that yav's switch, under way, and it, or the
  // next command, finishes whatever is left of it. Only tries, for a look
  // must not wait; one that only looks tries it shared, as other looks do,
  // so that looks never take each other for a switch.
  if (!runLock.held()) {
    // A session's folder is never switched.
    const bool take = finish && sessionName.empty();
    auto [run, err] =
        lock::tryRun(runLockPath(), take ? lock::Share::Exclusive : lock::Share::Shared);
    const bool free = !err && run.held();
    if (free && take) runLock = std::move(run);
    if (!err && !free) {
      switching = true;
      if (take) {
        // Held by looks alone, it is no switch.
        auto [look, lerr] = lock::tryRun(runLockPath(), lock::Share::Shared);
        switching = !lerr && !look.held();
      }
    }
  }
  if (!finish || !sessionName.empty()) return;
  if (runLock.held()) {
    // A run that only looks must not wait for Claude Code either.
    sync::Files now = files();
    now.wait.limit = std::chrono::milliseconds(1);
    now.wait.notice = nullptr;
    if (!sync::finishCutOff(now)) cutOff = sync::cutOffSwitch(now);
  }
}

std::string App::cutOffText() const {
  return t(switching ? MsgSwitchUnderWay : MsgCutOffPending, {cutOff});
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
    case Kind::KeptInUse:
      writeln(t(MsgKeptInUse, {n.name, n.path}));
      return;
    case Kind::KeptStalePlaintext:
      writeln(t(MsgKeptStalePlaintext, {n.name, n.path}));
      return;
    case Kind::StraySecurity:
      writeln(t(MsgStraySecurity, {n.path}));
      return;
    case Kind::KeptBehindCredman:
      writeln(t(MsgKeptBehindCredman, {n.name, n.path}));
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
  if (touchesLogin) {
    if (Error err = refuseLiveInYavFolder()) {
      // The status line never fails: it shows what it can, and changes
      // nothing.
      if (cmd == nullptr || cmd->name != "statusline") return err;
      liveInYavFolder = true;
    }
  }
  if (touchesLogin && !forPrograms) {
    // The menu only lists until an account is chosen.
    const bool waits = cmd == nullptr ? !args.empty() : cmd->waitsForYav;
    if (Error err = waits ? recoverSessions() : recoverIfFree()) return err;
  }
  const bool onlyLooks = args.empty() || (cmd != nullptr && cmd->onlyLooks);
  if (touchesLogin) {
    settleCutOff(!forPrograms);
    // What changes the login finishes the switch itself, waiting as long as
    // it must; `current` says it in its error, programs' output its own way.
    if (!cutOff.empty() && !forPrograms && onlyLooks) writeln(cutOffText());
  }
  // Claude Code names both files on every run while both are there; what
  // shows or changes the login says which one it means.
  const bool showsLogin = cmd == nullptr || cmd->showsLogin;
  if (showsLogin && !forPrograms && !paths.passedOverConfig.empty()) {
    writeln(t(MsgTwoConfigs, {paths.config, paths.passedOverConfig}));
  }
  // A config too large to read names no account, as a damaged one does,
  // but it looks whole to the person: the list says why no one is active.
  // The rest fail with this in their error.
  if (showsLogin && onlyLooks && !forPrograms) {
    if (auto size = fs::fileSize(paths.config); size && *size > claude::kMaxConfigSize) {
      writeln(formatError(makeError<fs::TooLargeError>(paths.config, claude::kMaxConfigSize)));
    }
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
  if (rest.size() < least ||
      (rest.size() > most && cmd.passes == MsgNone && !cmd.ignoresOthers && !cmd.takesHidden)) {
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
  if ((cmd.passes != MsgNone || cmd.takesHidden) && rest.size() > 1) {
    passed.assign(rest.begin() + 1, rest.end());
  }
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
  if (!args.empty() && args[0] == "statusline" && (args.size() == 1 || args[1] != "--install")) {
    impatient.emplace();
  }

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
