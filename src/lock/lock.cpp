#include "lock/lock.hpp"

#include <thread>
#include <utility>

#include "base/fs.hpp"
#include "base/text.hpp"
#include "lock/platform.hpp"

namespace yav::lock {

const Error ErrCanceled = newError("canceled while waiting for a lock");

std::string BusyError::message() const {
  return text::format("lock %s is still held", {Path});
}

namespace {

using Clock = std::chrono::steady_clock;

// The state of one attempt at a lock.
enum class Attempt { taken, busy };

// Polls attempt until it takes the lock, fails, or the wait ends. The polls
// start fast, since Claude Code and yav hold their locks for milliseconds,
// and slow down for a long hold.
template <class F>
Error waitFor(const Wait& wait, const std::string& what, F&& attempt) {
  const Clock::time_point start = Clock::now();
  bool noticed = false;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    auto [state, err] = attempt();
    if (err) return err;
    if (state == Attempt::taken) return {};
    // A closed terminal must not have to wait for the lock either.
    if (wait.ctx.cancelled() || detail::quitPending()) return ErrCanceled;
    const auto waited = Clock::now() - start;
    if (wait.limit.count() > 0 && waited >= wait.limit) return makeError<BusyError>(what);
    if (!noticed && waited >= wait.noticeAfter) {
      noticed = true;
      if (wait.notice) wait.notice();
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// Whether a stamp this old means the holder is gone. A stamp from the
// future (Claude Code rounds its first stamp up to the next second) is fresh.
bool abandoned(const timeutil::Time& stamp, std::chrono::seconds stale) {
  std::int64_t age = timeutil::subNanos(timeutil::now(), stamp);
  return age > std::chrono::duration_cast<std::chrono::nanoseconds>(stale).count();
}

// One try at a lock folder. A folder left by a holder that is gone is
// removed and taken in the same try, as Claude Code does.
Result<Attempt> tryFolder(const Folder& f, bool& skipped) {
  auto [made, err] = detail::makeFolder(f.path);
  if (err) return {{}, err};
  if (made == detail::Made::noParent) {
    skipped = true;
    return {Attempt::taken, {}};
  }
  if (made == detail::Made::busy) {
    auto [when, serr] = detail::stampOf(f.path);
    if (serr && !isNotExist(serr)) return {{}, serr};
    if (!serr && !abandoned(when, f.stale)) return {Attempt::busy, {}};
    if (!serr && detail::removeFolder(f.path)) return {Attempt::busy, {}};
    auto [again, aerr] = detail::makeFolder(f.path);
    if (aerr) return {{}, aerr};
    if (again != detail::Made::taken) return {Attempt::busy, {}};
  }
  if (Error serr = detail::stamp(f.path)) {
    (void)detail::removeFolder(f.path);
    return {{}, serr};
  }
  return {Attempt::taken, {}};
}

}  // namespace

Held::~Held() {
  release();
}

Held::Held(Held&& other) noexcept
    : paths_(std::exchange(other.paths_, {})), holdsOff_(std::exchange(other.holdsOff_, false)) {}

Held& Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    release();
    paths_ = std::exchange(other.paths_, {});
    holdsOff_ = std::exchange(other.holdsOff_, false);
  }
  return *this;
}

void Held::release() {
  while (!paths_.empty()) {
    (void)detail::removeFolder(paths_.back());
    paths_.pop_back();
  }
  if (holdsOff_) {
    holdsOff_ = false;
    detail::resumeQuit();
  }
}

Result<Held> Take(const std::vector<Folder>& folders, const Wait& wait) {
  Held held;
  detail::holdOffQuit();
  held.holdsOff_ = true;
  for (const Folder& f : folders) {
    bool skipped = false;
    if (Error err = waitFor(wait, f.path, [&] { return tryFolder(f, skipped); })) {
      return {{}, err};
    }
    if (!skipped) held.paths_.push_back(f.path);
  }
  return {std::move(held), {}};
}

std::vector<Folder> ClaudeFolders(const claude::Paths& paths) {
  using std::chrono::seconds;
  const std::string folder = fs::dir(paths.Credentials);
  // The ages are Claude Code's own: it refreshes the stamp of a lock it
  // holds well within them, so an older stamp means its holder is gone.
  return {
      {fs::join({folder, ".oauth_refresh.lock"}), seconds(60)},
      {folder + ".lock", seconds(60)},
      {fs::join({folder, ".storage-write.lock"}), seconds(15)},
      {paths.Config + ".lock", seconds(10)},
  };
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

Result<RunLock> TakeRun(const std::string& path, const Wait& wait) {
  auto [handle, err] = detail::openRunFile(path);
  if (err) return {{}, err};
  RunLock run;
  run.handle_ = handle;
  Error werr = waitFor(wait, path, [&]() -> Result<Attempt> {
    auto [locked, lerr] = detail::tryLockRun(handle, path);
    if (lerr) return {{}, lerr};
    return {locked ? Attempt::taken : Attempt::busy, {}};
  });
  if (werr) return {{}, werr};
  return {std::move(run), {}};
}

}  // namespace yav::lock
