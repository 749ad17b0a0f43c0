// The front end: the application record, dispatch, and every command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"
#include "base/io.hpp"
#include "base/text.hpp"
#include "claude/login.hpp"
#include "claude/paths.hpp"
#include "cli/messages.hpp"
#include "i18n/i18n.hpp"
#include "install/install.hpp"
#include "lock/lock.hpp"
#include "profile/store.hpp"
#include "rotation/rotation.hpp"
#include "sync/sync.hpp"
#include "usage/usage.hpp"

namespace yav::cli {

enum LangSource : int { LangFromSystem = 0, LangFromConfig = 1, LangFromEnv = 2 };

struct Example {
  std::string line;
  MsgKey note = MsgNone;
};

class App;

// What a command does, given its one argument ("" when none was given) and
// what follows it for a command that passes arguments on.
using Handler = Error (*)(App& app, const Context& ctx, const std::string& arg,
                          const std::vector<std::string>& passed);

// What completes a command's argument in a shell: nothing, the row's fixed
// words, the saved profiles' names (asked of `yav ls --names` as the person
// types), or the commands' names.
enum class Completes { Nothing, Words, Profiles, Commands };

// A command's one argument: its label in help and usage lines, whether it
// must be given, and what completes it.
struct Argument {
  MsgKey label = MsgNone;  // MsgNone: the command takes none
  bool required = false;
  Completes completes = Completes::Nothing;
  std::vector<std::string> words = {};  // with Completes::Words
};

// One command, whole: its names, its argument, its help, what it does, and
// when it runs. A new command is a row of the table, its handler, and its
// texts; dispatch, help and completion follow the row.
struct Command {
  std::string name;
  std::vector<std::string> aliases = {};
  Argument arg = {};
  // The arguments after arg that go on to another program, untouched.
  MsgKey passes = MsgNone;
  MsgKey section = MsgNone;
  MsgKey summary = MsgNone;
  MsgKey details = MsgNone;
  std::vector<Example> examples = {};
  Handler run = nullptr;
  // Whether it reads or changes a login. One that does not (help, say)
  // leaves alone what a killed session or a cut-off switch left behind.
  bool touchesLogin = true;
  // Whether programs read its output whatever its argument: the status line
  // and completion run while the person waits and must never wait
  // themselves, and a line of news would spoil what a program reads. A
  // flag argument (`--json`) means the same for any command.
  bool forPrograms = false;
  // Whether it shows or changes the login, and so names the config file it
  // means while Claude Code's two config files are both there.
  bool showsLogin = false;
  // Whether it only looks, and so tells of a switch left cut off rather than
  // finishing it.
  bool onlyLooks = false;
  // Whether arguments it does not know are passed over rather than
  // refused: the status line runs with whatever command the person set up,
  // and a line must come of it whatever that holds.
  bool ignoresOthers = false;
  // Whether it takes more arguments than the one it shows, which only yav
  // itself passes (the status line's move says what it saw).
  bool takesHidden = false;
  // Whether it waits for another yav run to let it put away what a killed
  // session left. One that does not answers at once from what is on disk
  // and leaves the work to the next run that takes the lock.
  bool waitsForYav = true;
};

// The sample addresses of the examples, and where Claude Code is installed from.
inline constexpr std::string_view kSampleAlice = "alice@example.com";
inline constexpr std::string_view kSampleBob = "bob@example.com";
inline constexpr std::string_view kClaudeInstallURL =
    "https://docs.claude.com/en/docs/claude-code/setup";

extern const std::vector<Command> kCommands;
extern const std::vector<MsgKey> sectionOrder;

// The row whose name or alias is word (byte for byte), or nullptr.
const Command* findCommand(std::string_view word);
bool isCommandName(std::string_view word);
bool hasHelpFlag(const std::vector<std::string>& args);

// Picks the language: YAV_LANG, else the saved choice, else the system.
struct LangChoice {
  i18n::Lang lang;
  LangSource source;
};
LangChoice resolveLang(const std::string& envValue, const std::string& saved,
                       const std::function<i18n::Lang()>& detect);

std::string capitalize(std::string_view s);

// A time as the person reads it (a reset, a move): the local time of day,
// with the date in front when it is not today.
std::string whenText(const timeutil::Time& at, const timeutil::Time& now);

// Whether the console behind standard output now takes escape sequences.
bool enableANSI();
// Whether this process has its console to itself (started from the file manager).
bool startedByDoubleClick();
// The first of the next steps after an install, which names this system's
// terminals.
MsgKey newTerminalStep();
// The step after an install that loads tab completion in this system's
// usual shell; msgNone where there is no one such shell.
MsgKey completionStep();

class App {
 public:
  claude::Paths paths;
  profile::Store store{""};
  std::string configPath;
  std::string version;
  io::LineSource* in = nullptr;
  io::TextSink* out = nullptr;
  bool color = false;
  i18n::Lang lang = i18n::EN;
  LangSource langSrc = LangFromSystem;
  // The run's context: Ctrl+C cancels it, which also ends a wait for a lock.
  Context ctx;
  // yav's own lock, once a command that changes files has taken it.
  lock::RunLock runLock;
  // A look found idle session folders that still hold tokens while another
  // run held the lock: they are put away once this run takes it.
  bool putAwayLeft = false;
  // The profile whose session this yav runs in ("" outside any).
  std::string sessionName;
  // The profile a switch cut off by an earlier run was going to, while it
  // stands unfinished: until then the account the config names may not be
  // the one whose tokens are live, so no account is named as logged in.
  std::string cutOff;
  // The switch noted in cutOff is under way: another yav holds yav's run
  // lock, and finishes it, or has it in hand.
  bool switching = false;
  // The exit status of a run without error: a child's, for run and shell.
  int exitStatus = 0;
  // A place of the live login leads into yav's own folder (see
  // refuseLiveInYavFolder); only the status line runs on, and only shows.
  bool liveInYavFolder = false;

  std::function<bool(const Context&)> isRunning;
  std::function<bool()> isInstalled;
  std::function<yav::Result<install::Installed>()> install;
  std::function<Error()> uninstall;
  std::function<std::string(const std::string&)> getenv;
  std::function<i18n::Lang()> detectLang;

  // Messages and output.
  std::string t(MsgKey key) const;
  std::string t(MsgKey key, const std::vector<text::Arg>& args) const;
  // A plain error whose text is the translated message.
  Error fail(MsgKey key, const std::vector<text::Arg>& args) const;
  void writeln() const;
  void writeln(std::string_view line) const;
  void writef(std::string_view fmt, const std::vector<text::Arg>& args) const;
  std::string formatError(const Error& err) const;
  void printVersion() const;
  Error cmdVersion();

  // Locks: a command that changes files first waits for any other yav run
  // that does, and moves logins under Claude Code's locks. One that
  // changes logins (forLogins) also first finishes a switch cut off
  // halfway.
  Error exclusive(bool forLogins = true);
  Error takeRunLock();
  // Takes yav's lock only if no other run holds it now; whether it is held.
  bool tryRunLock();
  // Refuses to take the live login from or put one into yav's own folder:
  // a session folder there holds a running session's tokens, and the rest
  // is yav's. Inside a session its own folder is the live place.
  Error refuseLiveInYavFolder() const;
  // The file of yav's own lock, which changing runs take in turn.
  std::string runLockPath() const;
  // Saves what sessions cut off by a killed yav left in their folders.
  // Inside a session only when inside is set: recovery passes over the
  // session's own folder, which is in use.
  Error recoverSessions(bool inside = false);
  // The same for a look, which must not wait: done only when yav's lock is
  // free at once, and then given up again; else left (putAwayLeft).
  Error recoverIfFree();
  // Notes a switch cut off by an earlier run in cutOff, after finishing it
  // when asked to and that needs no waiting; or one under way in switching.
  void settleCutOff(bool finish);
  // What a look says of the switch noted in cutOff.
  std::string cutOffText() const;
  sync::Files files() const;
  sync::NameCheck nameCheck() const;
  void tellNotice(const sync::Notice& n) const;

  // Dispatch.
  Error run(const Context& ctx, const std::vector<std::string>& args);
  Error runShortcut(const Context& ctx, const std::string& first,
                    const std::vector<std::string>& rest);
  Error runCommand(const Context& ctx, const Command& cmd, const std::vector<std::string>& rest);
  yav::Result<std::string> checkArgs(const Command& cmd,
                                     const std::vector<std::string>& rest) const;
  std::string argLabel(const Command& cmd) const;
  std::string usageLine(const Command& cmd) const;
  // The error for arg behind command name, which takes only flags: an
  // unknown flag for a dash-word, else one argument too many.
  Error badFlag(std::string_view name, const std::string& arg) const;

  // Prompts. Once ctx is cancelled (Ctrl+C at the prompt or before it) a
  // prompt ends at once with the empty answer, and a yes/no question counts
  // that as no, even one whose Enter means yes.
  std::string readLine(std::string_view prompt) const;
  bool confirm(std::string_view prompt) const;
  bool confirmDefaultYes(std::string_view prompt) const;

  // Help screens.
  Error cmdHelp(const std::string& arg);
  void printHelp() const;
  void printCommandHelp(const Command& cmd) const;

  // Switching.
  Error cmdUse(const Context& ctx, const std::string& name);
  // Under the run lock: the login of profile full, read whole, when a
  // switch to it may go ahead; what would refuse it, else.
  Result<claude::Login> switchable(const std::string& full, bool overLiveRun = false) const;
  // The switch to profile full, whose login switchable gave, and what it
  // says of it.
  Error switchToLoaded(const Context& ctx, const std::string& full, const claude::Login& target);
  Error cmdMenu(const Context& ctx);
  void printRunningNote(const Context& ctx);

  // Saving, listing, showing, removing.
  Error cmdAdd(const std::string& name);
  Error cmdList(const std::string& format);
  Error cmdCurrent(const std::string& format);
  // The forms for scripts: JSON, and the bare names for completion.
  Error printProfilesJSON(const std::vector<profile::Profile>& profiles);
  Error printCurrentJSON();
  Error cmdRemove(const std::string& name);
  Error checkProfileName(const std::string& name) const;

  // Sessions: Claude Code as another account in one terminal.
  Error cmdRun(const std::string& name, const std::vector<std::string>& passed);
  Error cmdShell(const std::string& name);
  Error runInSession(const std::string& name, const std::string& program,
                     const std::vector<std::string>& args);
  // The profile whose account the session folder of profile place held
  // last, for a member that came in at since holding that of entered.
  std::string heldLast(const std::string& place, const std::string& entered,
                       const timeutil::Time& since) const;
  Error refuseIfInSession(const std::string& name) const;
  // Under the run lock: refuses to change the live account's files (of
  // profile name; "" for whichever it is) while Claude Code runs as it
  // through yav.
  Error refuseIfLiveInSession(const std::string& name) const;
  // Under the run lock: the profile of the live account while Claude Code
  // runs as it through yav ("" when it does not).
  std::string liveInSession() const;
  // Whether this yav runs inside Claude Code that yav run started on the
  // live files, which the variable kLiveRunVar marks.
  bool liveRunHere() const;
  // The profiles in use by a session, the live one among them, for a look.
  std::vector<std::string> inUseNames() const;

  // Usage: the status line, the usage column and next.
  struct SessionAccount {
    std::string id;
    std::string email;
    std::string name;  // the profile's; "" when it has none
    std::string plan;
  };
  Error cmdStatusline(const std::string& arg);
  Error cmdCompletion(const std::string& shell);
  Error installStatusline();
  Error cmdNext(const Context& ctx, const std::string& arg, const std::vector<std::string>& passed);
  // Moves this place (the session's folder inside a session, else the live
  // files) to the account with the most room, and notes the move, with
  // why (rotation::kByHand, or the window that reached the threshold) and
  // the figure, in the log.
  Error rotate(const Context& ctx, std::string_view why, std::optional<double> used);
  // next as the status line starts it, for the crossing it saw: account id
  // at or over the threshold in window why. Moves on only while this place
  // is still on that account, still at or over it there, and was not moved
  // away from in this window yet; a switch or move made since wins.
  Error nextAuto(const Context& ctx, const std::string& id, const std::string& why);
  Error cmdAuto(const std::string& arg, const std::vector<std::string>& passed);
  // The profiles a session whose account is from's cannot move to: the
  // live account, and every account in a session.
  std::vector<std::string> busyForSession(const std::vector<profile::Profile>& profiles,
                                          const std::string& from) const;
  // What the status line says of rotation: the account a move it started
  // will most likely go to, or why none will.
  struct LineMove {
    std::string to;      // "" when no move was started
    std::string noRoom;  // the note that no account has room, and until when
  };
  // For the status line: starts next --auto, detached, when the figures
  // are a crossing of the threshold, or when the account a try found no
  // room for is still over it and the first account with room has it now.
  LineMove startRotation(const SessionAccount& who, const std::optional<usage::Limits>& before,
                         const usage::Limits& now);
  // The line's label for account name right after this place moved to
  // it: "<from> → <name>"; else label.
  std::string movedLabel(const std::string& name, const std::string& label,
                         const timeutil::Time& now) const;
  // While account name of this place is at or over the threshold (limits)
  // after a try that found no room: which account has room first, and
  // when; else "".
  std::string noRoomNote(const std::string& name, const usage::Limits& limits,
                         const timeutil::Time& now) const;
  std::string noRoomText(const std::string& free, const timeutil::Time& until,
                         const std::vector<std::string>& busy, const timeutil::Time& now) const;
  // Whether a try that found no room may find some now: the account with
  // room first has it, or one of those in use elsewhere is free.
  bool roomAgain(const rotation::Entry& tried, const timeutil::Time& now) const;
  std::string rotationLogPath() const;
  std::string rotationLockPath() const;
  // The threshold of room: automatic rotation's, also for a move by hand.
  int roomThreshold() const;
  // The saved account with the most room, to go to from the account whose
  // id is current, passing over the profiles in busy; or, when none has
  // more room than current, why this place stays.
  struct NextChoice {
    rotation::Choice::Kind kind = rotation::Choice::Kind::None;
    const profile::Profile* to = nullptr;  // the current account's when staying
    std::string why;                       // the line that says why
    std::string free;                      // StayNoRoom: which has room first
    timeutil::Time until;                  // and when
    std::vector<std::string> busy;         // StayBusy: those with room, in use
  };
  NextChoice chooseNext(const std::vector<profile::Profile>& profiles, const std::string& current,
                        const std::vector<std::string>& busy) const;
  // The accounts (ids) this place moved away from to who lately, whose
  // figures its Claude Code may still hand over.
  std::vector<std::string> justLeft(const SessionAccount& who, const timeutil::Time& now) const;
  // The account a Claude Code session that runs the status line uses now.
  SessionAccount accountOfSession();
  std::string figuresPath() const;
  std::string usageText(const usage::Figures& f, const timeutil::Time& now) const;
  std::string ageOf(const timeutil::Time& seen, const timeutil::Time& now) const;

  // Login and logout.
  Error cmdLogin(const Context& ctx, const std::string& email);
  Error cmdLogout(const Context& ctx);

  // Profile table.
  void printProfiles(const std::vector<profile::Profile>& profiles, bool numbered);
  std::string activeAccountId() const;
  std::string expiryOf(const timeutil::Time& expires, const timeutil::Time& now) const;

  // Setup and double-click start.
  Error cmdInstall();
  void offerToSaveCurrentAccount();
  Error cmdUninstall();
  Error runDoubleClick(const Context& ctx);
  void waitForEnter();

  // Language.
  Error cmdLang(const std::string& arg);
  MsgKey langSourceKey() const;
};

// Builds the record for a real run, cancelled by ctx.
yav::Result<App> newDefaultApp(const std::string& version, const Context& ctx);

// The whole run: gives the exit status.
int main(const std::vector<std::string>& args, const std::string& version);

}  // namespace yav::cli
