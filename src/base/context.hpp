// The run's cancellation: the first console interrupt (Ctrl+C, Ctrl+Break,
// SIGINT) cancels it, and it stays cancelled. Operations that wait (for child
// processes, for locks, for a line of standard input) watch it; nothing else
// does, and the interrupt never ends the process while the registration lasts.
#pragma once

#include <atomic>
#include <memory>

namespace yav {

class Context {
 public:
  // A context that is never cancelled unless cancel() is called.
  Context() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  bool cancelled() const { return flag_->load(); }
  void cancel() const { flag_->store(true); }

 private:
  friend class InterruptGuard;
  std::shared_ptr<std::atomic<bool>> flag_;
};

// Registers for the console interrupt, whose first occurrence cancels ctx.
// The registration is released when the guard goes away. One guard at a time.
class InterruptGuard {
 public:
  explicit InterruptGuard(const Context& ctx);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

}  // namespace yav
