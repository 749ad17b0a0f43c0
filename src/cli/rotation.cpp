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

Error App::cmdNext(const Context& ctx, const std::string& arg,
                   const std::vector<std::string>& passed) {
  // The status line says which account it saw cross, and in which window.
  if (arg == "--auto") {
    if (passed.size() != 2) return {};
    return nextAuto(ctx, passed[0], passed[1]);
  }
  if (!arg.empty()) return badFlag("next", arg);
  if (!passed.empty()) return badFlag("next", passed[0]);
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
  rotation::Entry entry;
  entry.at = timeutil::now();
  entry.place = sessionName;
  entry.from = from;
  entry.why = std::string(why);
  entry.used = used;
  NextChoice choice = chooseNext(profiles, current, busy);
  using Kind = rotation::Choice::Kind;
  if (choice.kind == Kind::None) return fail(MsgErrNextNone, {});
  if (choice.kind != Kind::Move) {
    // The status line tells, until the first account has room, that there
    // is none; the same try is noted once.
    if (automatic && (choice.kind == Kind::StayNoRoom || choice.kind == Kind::StayBusy)) {
      entry.free = choice.free;
      entry.until = choice.until;
      entry.busy = choice.busy;
      const rotation::Entry* had =
          rotation::noRoomAt(rotation::load(rotationLogPath()), sessionName, from);
      if (had == nullptr || had->why != entry.why || had->free != entry.free ||
          had->until != entry.until || had->busy != entry.busy) {
        (void)rotation::append(rotationLogPath(), entry);
      }
    }
    writeln(choice.why);
    return {};
  }
  claude::Login target;
  if (!inSession) {
    // Claude Code run as the live account through yav runs on the live
    // files like any other there: its own move, or one its account's
    // crossing started, takes it along.
    auto [loaded, serr] = switchable(choice.to->name, automatic || liveRunHere());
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

Error App::nextAuto(const Context& ctx, const std::string& id, const std::string& why) {
  if (why != rotation::kFiveHour && why != rotation::kSevenDay) return {};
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
  // Only the crossing the status line saw: when the place is on another
  // account by now (a switch or a move since, by hand or not), or its
  // figure fell, or it was moved away from in this window already,
  // someone did what was needed, and the person's choice stands.
  const SessionAccount who = accountOfSession();
  if (who.id.empty() || who.name.empty() || who.id != id) return {};
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  auto it = figures.find(who.id);
  if (it == figures.end()) return {};
  const usage::Limits& limits = it->second.limits;
  const usage::Window& w = rotation::windowOf(limits, why);
  if (!w.used || *w.used < cfg.autoAt) return {};
  const timeutil::Time now = timeutil::now();
  const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
  if (rotation::leftInWindow(log, who.name, limits, why, now)) return {};
  return rotate(ctx, why, w.used);
}

App::LineMove App::startRotation(const SessionAccount& who,
                                 const std::optional<usage::Limits>& before,
                                 const usage::Limits& now) {
  LineMove out;
  if (who.name.empty()) return out;
  auto [cfg, cerr] = config::load(configPath);
  if (cerr || !cfg.autoRotate) return out;
  std::string_view why = rotation::crossing(before, now, cfg.autoAt);
  const timeutil::Time at = timeutil::now();
  if (why.empty()) {
    // A try found no room; once the account it named has room again, and
    // this one is still over the threshold, it is tried again.
    std::string_view over = rotation::reached(now, cfg.autoAt);
    const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
    const rotation::Entry* tried = rotation::noRoomAt(log, sessionName, who.name);
    if (over.empty() || tried == nullptr || !roomAgain(*tried, at)) return out;
    why = over;
  }
  // What the move will most likely choose, for this line, looked at
  // before it starts; it decides afresh under yav's lock.
  if (auto [profiles, perr] = store.list(); !perr) {
    std::vector<std::string> busy =
        sessionName.empty() ? inUseNames() : busyForSession(profiles, who.name);
    NextChoice choice = chooseNext(profiles, who.id, busy);
    if (choice.kind == rotation::Choice::Kind::Move) {
      out.to = choice.to->name;
    } else if (choice.kind == rotation::Choice::Kind::StayNoRoom) {
      out.noRoom = noRoomText(choice.free, choice.until, {}, at);
    } else if (choice.kind == rotation::Choice::Kind::StayBusy) {
      out.noRoom = noRoomText("", {}, choice.busy, at);
    }
  }
  auto [self, serr] = install::currentExe();
  if (serr) return {};
  process::Launch launch{.program = self,
                         .args = {"next", "--auto", who.id, std::string(why)},
                         .role = process::Role::Detached};
  if (process::run(launch).err) return {};
  return out;
}

bool App::roomAgain(const rotation::Entry& tried, const timeutil::Time& now) const {
  if (!tried.until.zero) return !timeutil::after(tried.until, now);
  if (tried.busy.empty()) return false;
  // Those with room were in use elsewhere; one that is free now is a way on.
  std::vector<std::string> inUse;
  if (sessionName.empty()) {
    inUse = inUseNames();
  } else if (auto [profiles, err] = store.list(); !err) {
    inUse = busyForSession(profiles, tried.from);
  } else {
    return false;
  }
  return std::any_of(tried.busy.begin(), tried.busy.end(), [&](const std::string& name) {
    return std::find(inUse.begin(), inUse.end(), name) == inUse.end();
  });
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

std::string App::noRoomText(const std::string& free, const timeutil::Time& until,
                            const std::vector<std::string>& busy, const timeutil::Time& now) const {
  if (!busy.empty()) return t(MsgStatusRoomBusy, {text::join(busy, ", ")});
  if (until.zero || free.empty()) return t(MsgStatusNoRoom);
  return t(MsgStatusNoRoomUntil, {whenText(until, now), free});
}

std::string App::noRoomNote(const std::string& name, const usage::Limits& limits,
                            const timeutil::Time& now) const {
  auto [cfg, cerr] = config::load(configPath);
  if (cerr || !cfg.autoRotate || name.empty()) return {};
  const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
  const rotation::Entry* tried = rotation::noRoomAt(log, sessionName, name);
  if (tried == nullptr) return {};
  // Said while the account is still over the threshold in the window the
  // try was made for, and the account that has room first has none yet.
  const usage::Window& w = rotation::windowOf(limits, tried->why);
  if (!w.used || *w.used < cfg.autoAt) return {};
  if (roomAgain(*tried, now)) return {};
  return noRoomText(tried->free, tried->until, tried->busy, now);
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
      std::string line =
          e.to.empty() ? t(MsgAutoEntryNoRoom, {whenText(e.at, now), e.from,
                                                noRoomText(e.free, e.until, e.busy, now), why})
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
