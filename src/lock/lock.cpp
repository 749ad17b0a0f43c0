#include "lock/lock.hpp"

#include <charconv>
#include <map>
#include <utility>

#include "atomicfile/atomicfile.hpp"
#include "base/backoff.hpp"
#include "base/fs.hpp"
#include "base/killpoint.hpp"
#include "base/text.hpp"
#include "lock/platform.hpp"

namespace yav::lock {

const Error ErrCanceled = newError("canceled while waiting for a lock");

std::string BusyError::message() const {
  switch (what) {
    case Found::OldFolder:
      return text::format("lock %s was left behind and cannot be removed", {path});
    case Found::File:
      return text::format("lock %s is not a folder", {path});
    case Found::FullFolder:
      return text::format("lock %s is a folder that is not empty", {path});
    case Found::Held:
      break;
  }
  return text::format("lock %s is still held", {path});
}

namespace {

using Clock = std::chrono::steady_clock;

// The state of one attempt at a lock.
enum class Attempt { Taken, Busy };

// Polls attempt until it takes the lock, fails, or the wait ends. The polls
// start fast, since Claude Code and yav hold their locks for milliseconds,
// and slow down for a long hold.
template <class F>
Error waitFor(const Wait& wait, const std::string& what, F&& attempt) {
  const Clock::time_point start = Clock::now();
  bool noticed = false;
  Backoff backoff(std::chrono::milliseconds(2), std::chrono::milliseconds(50), 2);
  for (;;) {
    auto [state, err] = attempt();
    if (err) return err;
    if (state == Attempt::Taken) return {};
    // A closed terminal must not have to wait for the lock either.
    if (wait.ctx.cancelled() || detail::quitPending()) return ErrCanceled;
    const auto waited = Clock::now() - start;
    if (wait.limit.count() > 0 && waited >= wait.limit) return makeError<BusyError>(what);
    if (!noticed && waited >= wait.noticeAfter) {
      noticed = true;
      if (wait.notice) wait.notice();
    }
    backoff.pause();
  }
}

// Whether a stamp this old means the holder is gone. A stamp from the
// future (Claude Code rounds its first stamp up to the next second) is fresh.
bool abandoned(const timeutil::Time& stamp, std::chrono::seconds stale) {
  std::int64_t age = timeutil::subNanos(timeutil::now(), stamp);
  return age > std::chrono::duration_cast<std::chrono::nanoseconds>(stale).count();
}

// A stamp in whole microseconds, which every file system of note keeps
// exactly, so that the stamp read back equals the one that was set; never
// a whole millisecond, which is all Claude Code's stamps ever are, so no
// folder Claude Code stamped can carry one of yav's.
timeutil::Time stampNow() {
  timeutil::Time t = timeutil::now();
  t.nsec -= t.nsec % 1000;
  if (t.nsec % 1'000'000 == 0) t.nsec += 1000;
  return t;
}

// Where a lock folder is made and stamped before it is renamed into place,
// beside it, named after the stamp it gets.
std::string scratchOf(const std::string& path, const timeutil::Time& when) {
  return path + ".yav-" + std::to_string(when.sec) + "-" + std::to_string(when.nsec);
}

// Makes the lock folder carrying when as its modification time from the
// moment it is there: made and stamped under its scratch name, then renamed
// to path where nothing is. So no folder ever stands at path with a time
// that could be Claude Code's, and a kill at any moment leaves the folder
// stamped or not there at all. A file system that cannot rename without
// replacing gets the folder made in place and then stamped.
Result<detail::Mkdir> makeStamped(const std::string& path, const timeutil::Time& when) {
  using detail::Mkdir;
  // A wait polls for many seconds; each scratch folder would wake every
  // Claude Code that watches the folder.
  if (fs::exists(path) || fs::isLink(path)) return {Mkdir::Busy, {}};
  const std::string scratch = scratchOf(path, when);
  auto [made, err] = detail::makeFolder(scratch);
  // One by that name is a try at the same microsecond's; the next has another.
  if (err || made != Mkdir::Taken) return {made, err};
  Error serr = detail::stamp(scratch, when);
  killpoint::at("lock-made");
  auto [moved, merr] =
      serr ? Result<detail::Move>{{}, serr} : detail::moveFolderIfFree(scratch, path);
  if (merr || moved != detail::Move::Moved) (void)detail::removeFolder(scratch);
  if (merr) return {{}, merr};
  if (moved == detail::Move::Busy) return {Mkdir::Busy, {}};
  if (moved == detail::Move::Moved) return {Mkdir::Taken, {}};
  auto [direct, derr] = detail::makeFolder(path);
  if (derr || direct != Mkdir::Taken) return {direct, derr};
  if (Error err2 = detail::stamp(path, when)) {
    (void)detail::removeFolder(path);
    return {{}, err2};
  }
  return {Mkdir::Taken, {}};
}

// The journal's lines: "<sec> <nsec> <path>" before a try at a folder, and
// "busy <path>" after a try that found it held by someone else.
constexpr std::string_view kBusy = "busy ";

// Removes the folders that a killed process noted in the journal and left
// as they were: only a folder that carries its noted stamp to the
// microsecond is one it took, since yav's folders appear at their paths
// stamped already. A folder made since by anyone else carries another
// time. The scratch folder of the try it was killed in goes too.
void clearJournal(const std::string& journal) {
  auto [text, err] = fs::readFile(journal);
  if (err) return;
  struct Note {
    timeutil::Time stamp;
    bool busy = false;
  };
  std::map<std::string, Note> noted;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // cut off mid-line
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.starts_with(kBusy)) {
      noted[std::string(line.substr(kBusy.size()))].busy = true;
      continue;
    }
    timeutil::Time t{0, 0, false};
    const char* p = line.data();
    const char* last = line.data() + line.size();
    auto [p1, e1] = std::from_chars(p, last, t.sec);
    if (e1 != std::errc() || p1 == last || *p1 != ' ') continue;
    auto [p2, e2] = std::from_chars(p1 + 1, last, t.nsec);
    if (e2 != std::errc() || p2 == last || *p2 != ' ') continue;
    noted[std::string(p2 + 1, last)] = {t, false};
  }
  for (const auto& [path, note] : noted) {
    // Only ever yav's, and only ever empty.
    (void)detail::removeFolder(scratchOf(path, note.stamp));
    if (note.busy) continue;
    auto [when, serr] = detail::stampOf(path);
    if (serr) continue;
    if (timeutil::subNanos(when, note.stamp) == 0) (void)detail::removeFolder(path);
  }
}

// One try at a lock folder. A folder left by a holder that is gone is
// removed and taken in the same try, as Claude Code does. The stamp the
// folder will get is noted in the journal first.
Result<Attempt> tryFolder(const Folder& f, bool& skipped, const Held& held) {
  const timeutil::Time when = stampNow();
  if (Error err = held.note(f.path, when)) return {{}, err};
  killpoint::at("lock-noted");
  auto [made, err] = makeStamped(f.path, when);
  if (err) return {{}, err};
  if (made == detail::Mkdir::NoParent) {
    skipped = true;
    return {Attempt::Taken, {}};
  }
  if (made == detail::Mkdir::Busy) {
    auto busy = [&]() -> Result<Attempt> { return {Attempt::Busy, held.noteBusy(f.path)}; };
    auto [stamped, serr] = detail::stampOf(f.path);
    if (serr && !isNotExist(serr)) return {{}, serr};
    if (!serr && !abandoned(stamped, f.stale)) return busy();
    if (!serr && detail::removeFolder(f.path)) return busy();
    auto [again, aerr] = makeStamped(f.path, when);
    if (aerr) return {{}, aerr};
    if (again != detail::Mkdir::Taken) return busy();
  }
  return {Attempt::Taken, {}};
}

// What kept a lock folder busy, so that the person is told what to do
// about it: only an empty folder can be a lock, and only a lock is theirs
// to remove.
BusyError::Found whatIsAt(const Folder& f) {
  using Found = BusyError::Found;
  if (fs::exists(f.path) && !fs::isDir(f.path)) return Found::File;
  auto [entries, lerr] = fs::readDir(f.path);
  if (!lerr && !entries.empty()) return Found::FullFolder;
  auto [when, serr] = detail::stampOf(f.path);
  if (!serr && abandoned(when, f.stale)) return Found::OldFolder;
  return Found::Held;
}

}  // namespace

Held::~Held() {
  release();
}

Held::Held(Held&& other) noexcept {
  *this = std::move(other);
}

Held& Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    release();
    paths_ = std::exchange(other.paths_, {});
    journal_ = std::move(other.journal_);
    holdsOff_ = std::exchange(other.holdsOff_, false);
  }
  return *this;
}

Error Held::note(const std::string& path, const timeutil::Time& when) const {
  return journal_.append(std::to_string(when.sec) + " " + std::to_string(when.nsec) + " " + path +
                         "\n");
}

Error Held::noteBusy(const std::string& path) const {
  return journal_.append(std::string(kBusy) + path + "\n");
}

void Held::release() {
  while (!paths_.empty()) {
    (void)detail::removeFolder(paths_.back());
    paths_.pop_back();
  }
  // The journal goes last, so that a process killed while it removes its
  // folders still leaves the notes for the rest; a folder that someone else
  // has made since carries another stamp.
  if (journal_.isOpen()) {
    const std::string path = journal_.path();
    journal_.close();
    (void)fs::removeFile(path);
  }
  if (holdsOff_) {
    holdsOff_ = false;
    detail::resumeQuit();
  }
}

Result<Held> take(const std::vector<Folder>& folders, const Wait& wait,
                  const std::string& journal) {
  Held held;
  detail::holdOffQuit();
  held.holdsOff_ = true;
  if (!journal.empty()) {
    clearJournal(journal);
    // Each note is written as it is made, so a killed process leaves them;
    // none is flushed, as only a process, not the machine, is expected to die.
    auto [file, err] = atomicfile::AppendFile::create(journal, 0600);
    if (err) return {{}, err};
    held.journal_ = std::move(file);
  }
  for (const Folder& f : folders) {
    bool skipped = false;
    if (Error err = waitFor(wait, f.path, [&] { return tryFolder(f, skipped, held); })) {
      if (asKind<BusyError>(err)) return {{}, makeError<BusyError>(f.path, whatIsAt(f))};
      return {{}, err};
    }
    if (!skipped) held.paths_.push_back(f.path);
  }
  return {std::move(held), {}};
}

RunLock::~RunLock() {
  if (handle_ != -1) detail::closeRunFile(handle_);
}

RunLock::RunLock(RunLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) detail::closeRunFile(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

// The same hold as tryRun's, so that a run that waits and one that only
// tries keep each other out on every system.
Result<RunLock> takeRun(const std::string& path, const Wait& wait) {
  RunLock run;
  Error werr = waitFor(wait, path, [&]() -> Result<Attempt> {
    auto [handle, err] = detail::tryHold(path, false);
    if (err) return {{}, err};
    if (handle == -1) return {Attempt::Busy, {}};
    run.handle_ = handle;
    return {Attempt::Taken, {}};
  });
  if (werr) return {{}, werr};
  return {std::move(run), {}};
}

Result<RunLock> tryRun(const std::string& path, Share share) {
  auto [handle, err] = detail::tryHold(path, share == Share::Shared);
  if (err) return {{}, err};
  RunLock run;
  run.handle_ = handle;
  return {std::move(run), {}};
}

}  // namespace yav::lock
