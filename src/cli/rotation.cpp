// Moving on when an account runs out: next, by hand or started by the
// status line, auto, and what the status line shows of a move.
#include <algorithm>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "config/config.hpp"
#include "install/install.hpp"
#include "process/process.hpp"
#include "rotation/rotation.hpp"
#include "session/session.hpp"

namespace yav::cli {

namespace {

// A move is shown in the status line for at most this long when no answer
// with figures of its own comes (a plan without limits has none).
constexpr std::int64_t kShownSeconds = 15 * 60;

// The moves shown by yav auto.
constexpr std::size_t kShownMoves = 5;

}  // namespace

std::string App::rotationLogPath() const {
  return fs::join({store.root(), "rotations.log"});
}

std::string App::rotationLockPath() const {
  if (sessionName.empty()) return fs::join({store.root(), "rotating.lock"});
  return fs::join({session::homeOf(store, sessionName), ".yav-rotating.lock"});
}

std::vector<std::string> App::busyForSession(const std::vector<profile::Profile>& profiles,
                                             const std::string& from) const {
  // One account, one place: the live account's newest tokens are in the
  // live files, and a session's in its folder, so neither may come here.
  // The live files are those of the terminals the session was started
  // from and joined from; this terminal's own CLAUDE_CONFIG_DIR is the
  // session's.
  std::vector<claude::Account> taken;
  std::vector<std::string> cutOffTargets;
  for (const std::string& dir : session::liveDirsOf(store, sessionName)) {
    auto [main, merr] = claude::pathsFor(dir);
    if (merr) continue;
    // The account the config names, whether Claude Code could use the
    // tokens beside it or not: they may be its own still.
    taken.push_back(claude::configAccount(main));
    cutOffTargets.push_back(sync::cutOffSwitch({main, store, {}, {}}));
  }
  const bool locked = runLock.held();
  for (claude::Account& account : session::accountsInOtherSessions(store, sessionName, locked)) {
    taken.push_back(std::move(account));
  }
  const std::vector<std::string> seen = locked ? std::vector<std::string>() : inUseNames();
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  std::vector<std::string> busy;
  for (const profile::Profile& p : profiles) {
    if (p.name == from) continue;
    // Under the run lock a session's lock is tried; without it, only
    // looked at.
    bool inSession = locked ? session::running(store, p.name) : has(seen, p.name);
    bool live = std::any_of(taken.begin(), taken.end(), [&](const claude::Account& a) {
      return claude::sameAccount(a, p.account);
    });
    if (live || inSession || has(cutOffTargets, p.name)) busy.push_back(p.name);
  }
  return busy;
}

Error App::cmdNext(const Context& ctx, const std::string& arg) {
  if (arg == "--auto") return nextAuto(ctx);
  if (!arg.empty()) return badFlag("next", arg);
  return rotate(ctx, rotation::kByHand, std::nullopt);
}

Error App::rotate(const Context& ctx, std::string_view why, std::optional<double> used) {
  // Inside a session Claude Code runs on the session's folder, which only
  // this session uses: moving it to another account changes no other
  // terminal's.
  const bool inSession = !sessionName.empty();
  if (inSession) {
    if (Error err = takeRunLock()) return err;
    // An idle folder a killed yav left holds its account's newest tokens,
    // which must go home before that account can be moved to.
    if (Error err = recoverSessions(true)) return err;
  }
  auto [profiles, err] = store.list();
  if (err) return err;
  std::string from;
  std::string current;
  std::vector<std::string> busy;
  if (inSession) {
    from = session::holdersOf(store, sessionName).front();
    for (const profile::Profile& p : profiles) {
      if (p.name == from) current = p.account.id();
    }
    busy = busyForSession(profiles, from);
  } else {
    // What the switch would refuse is known before a choice is announced.
    if (Error err = exclusive()) return err;
    current = activeAccountId();
    busy = inUseNames();
    for (const profile::Profile& p : profiles) {
      if (!current.empty() && p.account.id() == current) from = p.name;
    }
  }
  const bool automatic = why != rotation::kByHand;
  rotation::Entry entry{timeutil::now(), sessionName, from, {}, std::string(why), used};
  auto [choice, cerr] = chooseNext(profiles, current, busy);
  if (cerr || choice.stay) {
    // The status line says once that there was nowhere to go.
    if (automatic) (void)rotation::append(rotationLogPath(), entry);
    if (cerr) return cerr;
    const bool alone =
        std::all_of(profiles.begin(), profiles.end(), [&](const profile::Profile& p) {
          return p.name == choice.to->name || (!current.empty() && p.account.id() == current);
        });
    writeln(t(alone ? MsgNextStayAlone : MsgNextStay, {choice.to->name}));
    return {};
  }
  claude::Login target;
  if (!inSession) {
    auto [loaded, serr] = switchable(choice.to->name);
    if (serr) return serr;
    target = std::move(loaded);
  }
  writeln(t(MsgNextChose, {choice.to->name, choice.why}));
  if (inSession) {
    if (Error merr = session::moveTo(files(), sessionName, choice.to->name)) return merr;
    writeln(t(MsgSessionMoved, {from, choice.to->name}));
  } else if (Error uerr = switchToLoaded(ctx, choice.to->name, target)) {
    return uerr;
  }
  entry.to = choice.to->name;
  // Only a record: the move itself is done.
  (void)rotation::append(rotationLogPath(), entry);
  return {};
}

Error App::nextAuto(const Context& ctx) {
  auto [cfg, cerr] = config::load(configPath);
  if (cerr || !cfg.autoRotate) return {};
  // One move at a time for each place: the first decides, and those
  // started meanwhile find nothing left to do.
  if (Error merr = fs::mkdirAll(fs::dir(rotationLockPath()), 0700)) return merr;
  auto [moving, lerr] = lock::tryRun(rotationLockPath(), lock::Share::Exclusive);
  if (lerr || !moving.held()) return {};
  if (Error err = takeRunLock()) return err;
  // Run as programs are, it was not put right at the start what killed
  // sessions left; an account whose newest tokens are in such a folder
  // must not be moved to before they are home.
  if (Error err = recoverSessions(true)) return err;
  // The status line started this for the account it saw at or over the
  // threshold. If the place is on another account by now, or its figures
  // fell, or it was moved away from in this window already, someone did
  // what was needed, by hand or before.
  const SessionAccount who = accountOfSession();
  if (who.id.empty() || who.name.empty()) return {};
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  auto it = figures.find(who.id);
  if (it == figures.end()) return {};
  const usage::Limits& limits = it->second.limits;
  std::string_view why = rotation::reached(limits, cfg.autoAt);
  if (why.empty()) return {};
  const timeutil::Time now = timeutil::now();
  if (rotation::leftInWindow(rotation::load(rotationLogPath()), who.name, limits, why, now)) {
    return {};
  }
  const usage::Window& w = why == rotation::kFiveHour ? limits.fiveHour : limits.sevenDay;
  return rotate(ctx, why, w.used);
}

std::string App::startRotation(const SessionAccount& who,
                               const std::optional<usage::Limits>& before,
                               const usage::Limits& now) {
  if (who.name.empty()) return {};
  auto [cfg, cerr] = config::load(configPath);
  if (cerr || !cfg.autoRotate) return {};
  if (rotation::crossing(before, now, cfg.autoAt).empty()) return {};
  // What the move will most likely choose, for this line, looked at
  // before it starts; it decides afresh under yav's lock.
  std::string likely;
  if (auto [profiles, perr] = store.list(); !perr) {
    std::vector<std::string> busy =
        sessionName.empty() ? inUseNames() : busyForSession(profiles, who.name);
    auto [choice, err] = chooseNext(profiles, who.id, busy);
    if (!err && !choice.stay) likely = choice.to->name;
  }
  auto [self, serr] = install::currentExe();
  if (serr) return {};
  process::Launch launch{
      .program = self, .args = {"next", "--auto"}, .role = process::Role::Detached};
  if (process::run(launch).err) return {};
  return likely;
}

std::string App::movedLabel(const std::string& name, const std::string& label,
                            const timeutil::Time& now) const {
  const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
  const rotation::Entry* last = rotation::newestAt(log, sessionName);
  if (last == nullptr || last->to != name || last->from.empty() ||
      now.sec - last->at.sec > kShownSeconds) {
    return label;
  }
  return last->from + " \u2192 " + name;
}

std::string App::noRoomOnce() const {
  const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
  const rotation::Entry* last = rotation::newestAt(log, sessionName);
  if (last == nullptr || !last->to.empty()) return {};
  // The line says it once: the move that found no room is noted as told.
  const std::string told = fs::join({store.root(), "rotations.told"});
  const std::string mark = sessionName + "\t" + std::to_string(last->at.sec) + "\n";
  std::string had = fs::readFile(told).value;
  if (had.find(mark) != std::string::npos) return {};
  // Only the newest mark of each place is needed.
  std::string kept;
  for (std::string_view line : text::lines(had)) {
    if (!line.empty() && !line.starts_with(sessionName + "\t")) kept += std::string(line) + "\n";
  }
  if (atomicfile::writeCopy(told, kept + mark, 0600)) return {};
  return t(MsgStatusNoRoom);
}

Error App::cmdAuto(const std::string& arg, const std::vector<std::string>& passed) {
  if (arg.empty() && passed.empty()) {
    auto [cfg, cerr] = config::load(configPath);
    if (cerr) return cerr;
    writeln(cfg.autoRotate ? t(MsgAutoIsOn, {cfg.autoAt}) : t(MsgAutoIsOff));
    const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
    if (log.empty()) return {};
    writeln(t(MsgAutoRecent));
    const timeutil::Time now = timeutil::now();
    std::size_t first = log.size() > kShownMoves ? log.size() - kShownMoves : 0;
    for (std::size_t i = log.size(); i-- > first;) {
      const rotation::Entry& e = log[i];
      std::string why = t(MsgAutoByHand);
      if (e.why == rotation::kFiveHour || e.why == rotation::kSevenDay) {
        std::string figure = e.used ? std::to_string(static_cast<int>(*e.used)) + "%" : "?";
        why = t(e.why == rotation::kFiveHour ? MsgUsageFiveHour : MsgUsageWeek, {figure});
      }
      std::string line = e.to.empty() ? t(MsgAutoEntryNoRoom, {whenText(e.at, now), e.from, why})
                                      : t(MsgAutoEntry, {whenText(e.at, now), e.from, e.to, why});
      if (!e.place.empty()) line += " " + t(MsgAutoInSession, {e.place});
      writeln(text::visible(line));
    }
    return {};
  }
  if (arg != "on" && arg != "off") return fail(MsgErrAutoArgs, {});
  int at = config::kDefaultAutoAt;
  bool atGiven = false;
  for (std::size_t i = 0; i < passed.size(); ++i) {
    if (passed[i] != "--at" || arg != "on" || atGiven || i + 1 == passed.size()) {
      return fail(MsgErrAutoArgs, {});
    }
    const std::string& value = passed[++i];
    at = 0;
    for (char c : value) {
      if (c < '0' || c > '9' || at > 100) {
        at = -1;
        break;
      }
      at = at * 10 + (c - '0');
    }
    if (value.empty() || at < 1 || at > 100) return fail(MsgErrAutoPercent, {value});
    atGiven = true;
  }
  // Only yav's own settings change, so a session may ask too.
  if (Error err = takeRunLock()) return err;
  // A damaged settings file stops here: overwriting it would silently throw
  // away whatever the person had in it.
  auto [cfg, cerr] = config::load(configPath);
  if (cerr) return cerr;
  cfg.autoRotate = arg == "on";
  if (cfg.autoRotate) cfg.autoAt = at;
  if (Error err = config::save(configPath, cfg)) return err;
  writeln(cfg.autoRotate ? t(MsgAutoIsOn, {cfg.autoAt}) : t(MsgAutoIsOff));
  return {};
}

}  // namespace yav::cli
