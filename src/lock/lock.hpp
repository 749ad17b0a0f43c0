// Locks that let yav change Claude Code's files beside a running Claude Code
// and beside other yav runs.
//
// Claude Code guards each of its writes with a lock folder: it makes the
// folder with mkdir (which fails while another holder has it), stamps the
// folder's modification time when it takes it and again while it holds it,
// and removes it when done. A folder whose stamp is old belongs to a holder
// that died, and the next taker removes it. yav takes the same folders the
// same way, so Claude Code and yav never write the same file at once.
//
// yav runs wait for each other through an operating-system lock on a file
// in yav's data folder, which the system drops when the process ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "atomicfile/atomicfile.hpp"
#include "base/context.hpp"
#include "base/error.hpp"
#include "base/time.hpp"

namespace yav::lock {

// "canceled while waiting for a lock": Ctrl+C during a wait.
extern const Error ErrCanceled;

// A lock folder that stayed held past the wait's limit, and what is there.
struct BusyError : ErrorValue {
  enum class Found {
    Held,        // an empty folder whose stamp its holder keeps fresh
    OldFolder,   // an empty folder left by a holder that is gone, which yav could not remove
    File,        // something other than a folder
    FullFolder,  // a folder that holds something, which no lock does
  };
  std::string path;
  Found what = Found::Held;
  explicit BusyError(std::string path, Found what = Found::Held)
      : path(std::move(path)), what(what) {}
  std::string message() const override;
};

// How to wait for a busy lock. The notice is called once, when the wait has
// lasted noticeAfter; a limit of zero waits until the lock is free or the
// context is cancelled.
struct Wait {
  Context ctx;
  std::function<void()> notice;
  std::chrono::milliseconds limit{10'000};
  std::chrono::milliseconds noticeAfter{1'000};
};

// A lock folder, and how old its stamp must be before it counts as abandoned.
struct Folder {
  std::string path;
  std::chrono::seconds stale;
};

// Lock folders held together, released in the reverse order of taking when
// this goes (or at release()). While any is held, the signals that would end
// the process (SIGTERM, SIGHUP; the console's close) are held off, so that a
// closed terminal does not leave Claude Code facing a lock nobody removes.
class Held {
 public:
  Held() = default;
  ~Held();
  Held(Held&& other) noexcept;
  Held& operator=(Held&& other) noexcept;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  void release();
  const std::vector<std::string>& paths() const { return paths_; }
  // Notes in the journal, if there is one, the stamp a folder is about to
  // get, and that a try found it held by someone else.
  Error note(const std::string& path, const timeutil::Time& when) const;
  Error noteBusy(const std::string& path) const;

 private:
  friend Result<Held> take(const std::vector<Folder>& folders, const Wait& wait,
                           const std::string& journal);
  std::vector<std::string> paths_;
  atomicfile::AppendFile journal_;
  bool holdsOff_ = false;
};

// Takes the folders in order. A folder whose parent folder does not exist
// guards nothing (the files it would guard cannot exist either) and is
// skipped, so that no folder of Claude Code's is ever created. On any
// failure the folders taken so far are released.
//
// A process that is killed outright (SIGKILL, a crash) leaves its folders
// behind, and Claude Code would wait a minute for the oldest of them. With a
// journal, a file that only one process at a time may use, Take notes each
// folder with the exact stamp it is about to get before making it; the next
// Take with that journal removes whatever such folders are still there
// unchanged, then starts a new journal. Release deletes it.
Result<Held> take(const std::vector<Folder>& folders, const Wait& wait,
                  const std::string& journal = "");

// How a lock on a file is held: by one process alone, or by any number of
// processes that hold it shared, while none holds it alone.
enum class Share { Exclusive, Shared };

// The operating-system lock of one yav run, held until this goes.
class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  bool held() const { return handle_ != -1; }
  // The file descriptor or handle, for a child process that is to hold
  // the lock as well.
  std::intptr_t native() const { return handle_; }

 private:
  friend Result<RunLock> takeRun(const std::string& path, const Wait& wait);
  friend Result<RunLock> tryRun(const std::string& path, Share share);
  std::intptr_t handle_ = -1;
};

// Locks the file at path (created 0600 when missing; its folder must exist),
// waiting while another process holds it.
Result<RunLock> takeRun(const std::string& path, const Wait& wait);

// Tries once to lock the file at path (created 0600 when missing); the lock
// is not held() when another process holds it in a way that excludes this.
// A child process given native() holds it as well, for as long as it (or a
// process it handed it on to) runs, whatever becomes of this process.
Result<RunLock> tryRun(const std::string& path, Share share);

}  // namespace yav::lock
