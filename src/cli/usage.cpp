// Which account, how much is left, and the account with the most room: the
// status line, the usage column of the profile table, and next.
#include <algorithm>
#include <cmath>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "claude/config_file.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "cli/table.hpp"
#include "config/config.hpp"
#include "install/install.hpp"
#include "process/process.hpp"
#include "rotation/rotation.hpp"
#include "session/session.hpp"
#include "usage/usage.hpp"

namespace yav::cli {

namespace {

std::string percent(double used) {
  return std::to_string(std::lround(used)) + "%";
}

// The command Claude Code runs for the status line: plain `yav` when the
// search path finds it, else this program's full path, quoted for the
// shell that runs it.
std::string statusLineCommand() {
  std::string program = "yav";
  if (process::findProgram("yav").err) {
    auto [installed, ierr] = install::installDir();
    std::string exe = !ierr && install::isInstalled() ? fs::join({installed, install::exeName()})
                                                      : install::currentExe().value;
    if (fs::nativeStyle() == fs::PathStyle::Windows) {
      // Claude Code on Windows may hand the command to Git Bash, which takes
      // a backslash for an escape, or to cmd.exe, which takes an unquoted
      // slash for the start of an option; both, and Windows itself, read a
      // quoted path with forward slashes as it is meant.
      std::replace(exe.begin(), exe.end(), '\\', '/');
      return "\"" + exe + "\" statusline";
    }
    bool plain = !exe.empty();
    for (char c : exe) {
      bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '/' || c == '\\' || c == '.' || c == '_' || c == '-' || c == ':';
      plain = plain && safe;
    }
    if (plain) {
      program = exe;
    } else if (exe.find_first_of("\"$`'") == std::string::npos) {
      program = "\"" + exe + "\"";
    } else {
      program = "'";
      for (char c : exe) program += c == '\'' ? std::string("'\\''") : std::string(1, c);
      program += "'";
    }
  }
  return program + " statusline";
}

}  // namespace

std::string whenText(const timeutil::Time& at, const timeutil::Time& now) {
  timeutil::Clock clock = timeutil::localClock(at, now);
  return clock.today ? clock.time : timeutil::localDate(at) + " " + clock.time;
}

std::string App::figuresPath() const {
  return fs::join({store.root(), "usage.json"});
}

std::string App::usageText(const usage::Figures& f, const timeutil::Time& now) const {
  std::vector<std::string> parts;
  const usage::Window& five = f.limits.fiveHour;
  if (usage::hasReset(five, now)) {
    parts.push_back(t(MsgUsageFiveHour, {t(MsgUsageReset)}));
  } else if (five.used) {
    parts.push_back(t(MsgUsageFiveHour, {percent(*five.used)}));
  }
  const usage::Window& week = f.limits.sevenDay;
  if (usage::hasReset(week, now)) {
    parts.push_back(t(MsgUsageWeek, {t(MsgUsageReset)}));
  } else if (week.used) {
    parts.push_back(t(MsgUsageWeek, {percent(*week.used)}));
  }
  std::string text = text::join(parts, " \u00b7 ");
  if (!f.seen.zero) text += " (" + ageOf(f.seen, now) + ")";
  return text;
}

std::string App::ageOf(const timeutil::Time& seen, const timeutil::Time& now) const {
  std::int64_t minutes = std::max<std::int64_t>(0, (now.sec - seen.sec) / 60);
  if (minutes < 1) return t(MsgAgeNow);
  if (minutes < 60) return t(MsgAgeMinutes, {minutes});
  if (minutes < 48 * 60) return t(MsgAgeHours, {minutes / 60});
  return t(MsgAgeDays, {minutes / (24 * 60)});
}

App::SessionAccount App::accountOfSession() {
  SessionAccount who;
  auto fill = [&](const std::string& id, const std::string& email) {
    who.id = id;
    who.email = email;
    auto [profiles, err] = store.list();
    for (const profile::Profile& p : profiles) {
      if (!id.empty() && p.account.id() == id) {
        who.name = p.name;
        who.plan = planOf(p);
        return;
      }
    }
  };
  // A session of yav's own says whose it is: its profile's, or the one
  // yav next moved it to.
  if (!sessionName.empty()) {
    const std::string holder = session::holdersOf(store, sessionName).front();
    auto [login, err] = store.load(holder);
    claude::Account account = login.accountInfo();
    fill(account.id(), account.email);
    if (who.name.empty()) who.name = holder;
    return who;
  }
  // A Claude Code on the live files reads them again before each request,
  // so after a switch it already runs as the new account; after one cut
  // off halfway, whose tokens it uses cannot be told, and its figures are
  // no account's.
  if (!cutOff.empty()) return who;
  claude::Account live = claude::liveAccount(paths);
  fill(live.id(), live.email);
  return who;
}

std::vector<std::string> App::justLeft(const SessionAccount& who, const timeutil::Time& now) const {
  std::vector<std::string> names;
  for (const rotation::Entry& e : rotation::load(rotationLogPath())) {
    if (e.place == sessionName && e.to == who.name && now.sec - e.at.sec <= usage::kLateSeconds) {
      names.push_back(e.from);
    }
  }
  std::vector<std::string> ids;
  if (names.empty()) return ids;
  auto [profiles, err] = store.list();
  for (const profile::Profile& p : profiles) {
    if (std::find(names.begin(), names.end(), p.name) != names.end()) ids.push_back(p.account.id());
  }
  return ids;
}

Error App::cmdStatusline(const std::string& arg) {
  if (arg == "--install") return installStatusline();
  // The status line must never break: whatever goes wrong below, the best
  // line there is gets printed, and the run ends well. An argument it does
  // not know is no exception.
  std::string input;
  for (int lines = 0; lines < 4096; ++lines) {
    std::optional<std::string> line = in->readLine();
    if (!line) break;
    input += *line;
    input += '\n';
  }
  usage::StatusInput status = usage::parseStatusInput(input);
  SessionAccount who = accountOfSession();
  timeutil::Time now = timeutil::now();
  // A request refused at the limit: Claude Code hands over 100%.
  const bool refused = (status.limits.fiveHour.used && *status.limits.fiveHour.used >= 100) ||
                       (status.limits.sevenDay.used && *status.limits.sevenDay.used >= 100);
  // Right after a switch or a move a session still hands over the figures
  // of the account it left: those are that account's, and are neither kept
  // nor shown nor acted on as this one's.
  const std::map<std::string, usage::Figures> kept = usage::loadFigures(figuresPath());
  const std::string left =
      who.id.empty() ? std::string()
                     : usage::whoseFigures(kept, who.id, status.limits, now, justLeft(who, now));
  const usage::Limits leftLimits = status.limits;
  if (!left.empty()) status.limits = {};
  bool record = !who.id.empty() && status.limits.any() && !liveInYavFolder;
  // Several Claude Codes may ask at once. The one that holds this lock
  // writes; the others leave it to the next message rather than wait.
  lock::RunLock writer;
  if (fs::isDir(store.root())) {
    auto [held, lerr] =
        lock::tryRun(fs::join({store.root(), "statusline.lock"}), lock::Share::Exclusive);
    if (!lerr) writer = std::move(held);
  }
  LineMove move;
  if (record && writer.held() &&
      !usage::recordFigures(figuresPath(), who.id, status.limits, now).err) {
    std::optional<usage::Limits> before;
    if (auto it = kept.find(who.id); it != kept.end()) before = it->second.limits;
    move = startRotation(who, before, status.limits);
  }
  // The left account's late figures are its own newest, when they are not
  // older than those kept: within a window use only grows.
  if (!left.empty() && writer.held() && !liveInYavFolder) {
    const usage::Limits& had = kept.at(left).limits;
    auto grew = [](const usage::Window& now, const usage::Window& before) {
      return !now.used || !before.used || *now.used >= *before.used;
    };
    if (grew(leftLimits.fiveHour, had.fiveHour) && grew(leftLimits.sevenDay, had.sevenDay)) {
      (void)usage::recordFigures(figuresPath(), left, leftLimits, now);
    }
  }

  std::vector<std::string> parts;
  std::string label = !who.name.empty() ? who.name : who.email;
  if (label.empty()) {
    label = cutOff.empty() ? t(MsgStatusNoAccount)
                           : t(switching ? MsgStatusSwitching : MsgStatusCutOff, {cutOff});
  }
  // Until the first answer on the account a session moved to brings its
  // own figures, the line says where it came from.
  bool moved = false;
  if (!who.name.empty() && (!left.empty() || !status.limits.any())) {
    std::string shown = movedLabel(who.name, label, now);
    moved = shown != label;
    label = shown;
  }
  parts.push_back(label);
  if (!who.plan.empty()) parts.push_back(who.plan);
  const usage::Window& five = status.limits.fiveHour;
  if (five.used) {
    std::string text = t(MsgUsageFiveHour, {percent(*five.used)});
    if (!five.resetsAt.zero && timeutil::after(five.resetsAt, now)) {
      text += " " + t(MsgStatusResets, {whenText(five.resetsAt, now)});
    }
    parts.push_back(text);
  }
  if (status.limits.sevenDay.used) {
    parts.push_back(t(MsgUsageWeek, {percent(*status.limits.sevenDay.used)}));
  }
  if (!move.to.empty()) parts.push_back("\u2192 " + move.to);
  // The message that met the limit was not sent; on the account moved to
  // it goes through when sent again.
  if (refused && (!move.to.empty() || moved)) parts.push_back(t(MsgStatusSendAgain));
  if (move.to.empty()) {
    std::string noRoom = move.noRoom;
    if (noRoom.empty() && !moved) noRoom = noRoomNote(who.name, status.limits, now);
    if (!noRoom.empty()) parts.push_back(noRoom);
  }
  writeln(text::visible(text::join(parts, " \u00b7 ")));
  return {};
}

Error App::installStatusline() {
  if (Error err = exclusive(false)) return err;
  const std::string settings = fs::join({paths.folder, "settings.json"});
  auto [before, rerr] = fs::readFile(settings);
  bool existed = !rerr;
  if (rerr && !isNotExist(rerr)) return rerr;
  auto [config, cerr] = claude::readConfig(settings);
  if (cerr) return cerr;
  if (auto it = config.find("statusLine"); it != config.end()) {
    return fail(MsgErrStatusLineTaken, {settings});
  }
  // A read-only file says its owner wants it left as it is.
  unsigned mode = 0600;
  if (auto had = existed ? fs::modeOf(settings) : std::nullopt) mode = *had & 0777;
  if ((mode & 0222) == 0) return fail(MsgErrSettingsReadOnly, {settings});
  json::Writer line;
  line.beginObject().key("type").string("command").key("command").string(statusLineCommand());
  const std::string member = line.endObject().text();
  // People edit this file by hand, so the member goes in as they would have
  // written it.
  auto [text, eerr] = claude::withSetting(existed ? before : "{}\n", "statusLine", member);
  if (eerr) return eerr;
  if (existed) {
    auto [kept, kerr] = store.keepSettings(before);
    if (kerr) return kerr;
    writeln(t(MsgSettingsBackedUp, {kept}));
  }
  if (Error merr = fs::mkdirAll(fs::dir(settings), 0700)) return merr;
  if (Error werr = atomicfile::write(settings, text, mode)) return werr;
  writeln(t(MsgStatusLineInstalled, {settings}));
  return {};
}

int App::roomThreshold() const {
  auto [cfg, err] = config::load(configPath);
  return err ? config::kDefaultAutoAt : cfg.autoAt;
}

App::NextChoice App::chooseNext(const std::vector<profile::Profile>& profiles,
                                const std::string& current,
                                const std::vector<std::string>& busy) const {
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  const std::vector<rotation::Entry> log = rotation::load(rotationLogPath());
  const timeutil::Time now = timeutil::now();
  const int at = roomThreshold();

  std::vector<rotation::Candidate> candidates;
  std::vector<const profile::Profile*> of;
  for (const profile::Profile& p : profiles) {
    const bool isCurrent = !current.empty() && p.account.id() == current;
    // A profile that holds no tokens cannot be switched to: the switch
    // would refuse it after it was announced.
    if (!isCurrent && p.empty) continue;
    rotation::Candidate c;
    c.name = p.name;
    c.current = isCurrent;
    c.busy = !isCurrent && std::find(busy.begin(), busy.end(), p.name) != busy.end();
    c.weight = rotation::planWeight(p.token.subscription, p.token.tier);
    if (auto it = figures.find(p.account.id()); !p.account.uuid.empty() && it != figures.end()) {
      c.figures = it->second.limits;
    }
    if (auto until = rotation::leftUntil(log, p.name, c.figures.value_or(usage::Limits{}), now)) {
      c.left = true;
      c.leftUntil = *until;
    }
    candidates.push_back(std::move(c));
    of.push_back(&p);
  }
  const rotation::Choice choice = rotation::choose(candidates, at, now);
  NextChoice out;
  out.kind = choice.kind;
  if (choice.kind == rotation::Choice::Kind::None) return out;
  const rotation::Candidate& to = candidates[choice.to];
  out.to = of[choice.to];
  const rotation::Measure m = rotation::measure(to, at, now);
  const std::string figuresText = usageText({{{m.five, {}}, {m.week, {}}}, {}}, now);
  using Kind = rotation::Choice::Kind;
  switch (choice.kind) {
    case Kind::Move: {
      if (m.standing != rotation::Standing::Room) {
        out.why = t(MsgNextReasonUnknown);
        break;
      }
      // Where plans of other sizes were weighed, the plan is part of why.
      bool weighed = std::any_of(candidates.begin(), candidates.end(),
                                 [&](const auto& c) { return c.weight != to.weight && c.figures; });
      out.why = weighed ? t(MsgNextReasonWeighed, {planOf(*out.to), figuresText})
                        : t(MsgNextReasonKnown, {figuresText});
      break;
    }
    case Kind::StayBest:
      out.why = t(MsgNextStayBest, {to.name, figuresText});
      break;
    case Kind::StayAlone:
      out.why = t(MsgNextStayAlone, {to.name});
      break;
    case Kind::StayBusy:
      out.busy = choice.busy;
      out.why = t(MsgNextStayBusy, {to.name, text::join(choice.busy, ", ")});
      break;
    case Kind::StayNoRoom:
      out.free = choice.free;
      out.until = choice.until;
      out.why = choice.until.zero ? t(MsgNextStay, {to.name})
                                  : t(MsgNextStayUntil,
                                      {to.name, noRoomText(choice.free, choice.until, {}, now)});
      break;
    case Kind::None:
      break;
  }
  return out;
}

}  // namespace yav::cli
