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
#include "install/install.hpp"
#include "process/process.hpp"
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
  // Right after a switch a session still hands over the figures its last
  // answer brought, which were the previous account's: figures that are
  // exactly another account's kept ones are that account's, and are
  // neither kept nor shown as this one's.
  const std::map<std::string, usage::Figures> kept = usage::loadFigures(figuresPath());
  bool another = !who.id.empty() && usage::figuresOfAnother(kept, who.id, status.limits);
  if (another) status.limits = {};
  bool record = !who.id.empty() && status.limits.any() && !liveInYavFolder;
  // Several Claude Codes may ask at once. The one that holds this lock
  // writes; the others leave it to the next message rather than wait.
  lock::RunLock writer;
  if (fs::isDir(store.root())) {
    auto [held, lerr] =
        lock::tryRun(fs::join({store.root(), "statusline.lock"}), lock::Share::Exclusive);
    if (!lerr) writer = std::move(held);
  }
  std::string movingTo;
  if (record && writer.held() &&
      !usage::recordFigures(figuresPath(), who.id, status.limits, now).err) {
    std::optional<usage::Limits> before;
    if (auto it = kept.find(who.id); it != kept.end()) before = it->second.limits;
    movingTo = startRotation(who, before, status.limits);
  }

  std::vector<std::string> parts;
  std::string label = !who.name.empty() ? who.name : who.email;
  if (label.empty()) {
    label = cutOff.empty() ? t(MsgStatusNoAccount)
                           : t(switching ? MsgStatusSwitching : MsgStatusCutOff, {cutOff});
  }
  // Until the first answer on the account a session moved to brings its
  // own figures, the line says where it came from.
  std::string noRoom;
  if (!who.name.empty() && (another || !status.limits.any())) {
    label = movedLabel(who.name, label, now);
  }
  if (writer.held() && movingTo.empty()) noRoom = noRoomOnce();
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
  if (!movingTo.empty()) parts.push_back("\u2192 " + movingTo);
  if (!noRoom.empty()) parts.push_back(noRoom);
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

Result<App::NextChoice> App::chooseNext(const std::vector<profile::Profile>& profiles,
                                        const std::string& current,
                                        const std::vector<std::string>& busy) const {
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  const timeutil::Time now = timeutil::now();

  struct Candidate {
    const profile::Profile* profile;
    std::optional<double> five, week;
    bool room = true;
    timeutil::Time freeAt;  // when an account at its limit has room again
  };
  auto isCurrent = [&](const profile::Profile& p) {
    return !current.empty() && p.account.id() == current;
  };
  std::vector<Candidate> all;
  for (const profile::Profile& p : profiles) {
    // An account in a session cannot be switched to, nor a profile that
    // holds no tokens: the switch would refuse it after it was announced.
    if (!isCurrent(p) && (p.empty || std::find(busy.begin(), busy.end(), p.name) != busy.end())) {
      continue;
    }
    Candidate c{&p, {}, {}, true, {}};
    if (auto it = figures.find(p.account.id()); !p.account.uuid.empty() && it != figures.end()) {
      c.five = usage::usedNow(it->second.limits.fiveHour, now);
      c.week = usage::usedNow(it->second.limits.sevenDay, now);
      for (const usage::Window* w : {&it->second.limits.fiveHour, &it->second.limits.sevenDay}) {
        std::optional<double> used = usage::usedNow(*w, now);
        if (used && *used >= 100) {
          c.room = false;
          if (!w->resetsAt.zero && (c.freeAt.zero || timeutil::after(w->resetsAt, c.freeAt))) {
            c.freeAt = w->resetsAt;
          }
        }
      }
    }
    all.push_back(c);
  }
  // Known figures first, the lowest five-hour use first, then the lowest
  // weekly use, then by name.
  auto rank = [](const std::optional<double>& v) { return v ? *v : 1e9; };
  std::stable_sort(all.begin(), all.end(), [&](const Candidate& a, const Candidate& b) {
    if (rank(a.five) != rank(b.five)) return rank(a.five) < rank(b.five);
    if (rank(a.week) != rank(b.week)) return rank(a.week) < rank(b.week);
    return a.profile->name < b.profile->name;
  });
  for (const Candidate& c : all) {
    if (!c.room || isCurrent(*c.profile)) continue;
    std::string why =
        c.five ? t(MsgNextReasonKnown, {usageText({{{c.five, {}}, {c.week, {}}}, {}}, now)})
               : t(MsgNextReasonUnknown);
    return {{c.profile, false, why}, {}};
  }
  for (const Candidate& c : all) {
    if (c.room && isCurrent(*c.profile)) return {{c.profile, true, {}}, {}};
  }
  if (all.empty()) return {{}, fail(MsgErrNextNone, {})};
  const Candidate* first = nullptr;
  for (const Candidate& c : all) {
    if (!c.freeAt.zero && (first == nullptr || timeutil::after(first->freeAt, c.freeAt))) {
      first = &c;
    }
  }
  if (first == nullptr) return {{}, fail(MsgErrAllAtLimit, {})};
  return {{}, fail(MsgErrAllAtLimitUntil, {first->profile->name, whenText(first->freeAt, now)})};
}

}  // namespace yav::cli
