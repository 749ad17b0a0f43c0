// Claude Code as another account in one terminal: run and shell.
#include "claude/cli.hpp"
#include "cli/app.hpp"
#include "process/process.hpp"
#include "rotation/rotation.hpp"
#include "session/session.hpp"

namespace yav::cli {

Error App::refuseIfInSession(const std::string& name) const {
  if (session::running(store, name)) return makeError<session::RunningError>(name);
  return {};
}

Error App::refuseIfLiveInSession(const std::string& name) const {
  std::string live = liveInSession();
  if (!live.empty() && (name.empty() || name == live)) {
    return makeError<session::RunningError>(live);
  }
  return {};
}

std::string App::liveInSession() const {
  if (!session::liveRunning(store)) return {};
  auto [found, err] = store.findByAccount(activeAccountId());
  if (!err && found.found) return found.name;
  // A live account without a profile of its own is still in use.
  return claude::readLogin(paths).value.accountInfo().email;
}

namespace {

// Set for Claude Code that yav run starts on the live files: a yav next
// typed there moves the live files, this terminal's among them.
constexpr const char* kLiveRunVar = "YAV_LIVE_RUN";

}  // namespace

bool App::liveRunHere() const {
  return sessionName.empty() && getenv(kLiveRunVar) == "1";
}

std::vector<std::string> App::inUseNames() const {
  std::vector<std::string> names = session::runningNames(store);
  if (session::liveInUse(store)) {
    auto [found, err] = store.findByAccount(activeAccountId());
    if (!err && found.found) names.push_back(found.name);
  }
  return names;
}

Error App::cmdRun(const std::string& name, const std::vector<std::string>& passed) {
  auto [path, err] = process::findProgram("claude");
  if (err) return claude::ErrCLINotFound;
  return runInSession(name, path, passed);
}

Error App::cmdShell(const std::string& name) {
  auto [shell, err] = session::personsShell();
  if (err) return err;
  return runInSession(name, shell, {});
}

std::string App::heldLast(const std::string& place, const std::string& entered,
                          const timeutil::Time& since) const {
  // What the folder's config names, while Claude Code's logout has not
  // taken it away.
  const claude::Paths paths = claude::pathsIn(session::folderOf(store, place));
  if (auto [found, err] = store.findByAccount(claude::configAccount(paths)); !err && found.found) {
    return found.name;
  }
  // Else where yav next moved it since, or what it held then.
  std::string last = entered;
  for (const rotation::Entry& e : rotation::load(rotationLogPath())) {
    if (e.place == place && !e.to.empty() && e.at.sec >= since.sec) last = e.to;
  }
  return last;
}

Error App::runInSession(const std::string& name, const std::string& program,
                        const std::vector<std::string>& args) {
  if (Error err = exclusive()) return err;
  auto [full, rerr] = store.resolve(name);
  if (rerr) return rerr;
  auto [member, eerr] = session::enter(files(), full, nameCheck());
  if (eerr) return eerr;
  if (!member.live) session::noteLiveDir(member, store, getenv("CLAUDE_CONFIG_DIR"));
  const std::string place = member.name;
  const timeutil::Time entered = timeutil::now();
  // Other yav runs go on while the session lasts.
  runLock = {};
  std::vector<process::EnvChange> env;
  if (member.live) env.push_back({kLiveRunVar, "1"});
  if (!member.live) {
    env.push_back({"CLAUDE_CONFIG_DIR", member.folder});
    // It would take the session's tokens to the live ones' place.
    env.push_back({"CLAUDE_SECURESTORAGE_CONFIG_DIR", "", true});
  }
  std::vector<std::intptr_t> inherit;
  for (const lock::RunLock& h : member.holds) inherit.push_back(h.native());
  auto [outcome, serr] = process::run({.program = program,
                                       .args = args,
                                       .env = std::move(env),
                                       .inherit = std::move(inherit),
                                       .role = process::Role::HandedOver});
  exitStatus = serr ? 1 : outcome.status;
  if (member.live) return serr;
  // Ctrl+C was the child's; the tokens must still go home, so the rest
  // runs on a context of its own.
  ctx = Context();
  if (Error xerr = takeRunLock()) return xerr;
  const bool loggedOut = session::loggedOut(member);
  Error leaveErr = session::leave(std::move(member), files(), nameCheck());
  // The tokens the profile holds may have been revoked with the logout:
  // those of the account the folder held then, which yav next may have
  // moved it to. The account it moved away from has its newest tokens,
  // whole, in its profile.
  if (!leaveErr && loggedOut) {
    if (const std::string held = heldLast(place, full, entered); !session::running(store, held)) {
      writeln(t(MsgSessionLoggedOut, {held, held, held}));
    }
  }
  return serr ? serr : leaveErr;
}

}  // namespace yav::cli
