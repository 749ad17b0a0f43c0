#include <windows.h>

#include "base/context.hpp"

namespace yav {

namespace {

// The console runs the handler on a thread of its own; it only touches the
// atomics. The flag is kept alive after the guard goes, in case a handler
// that has already loaded the pointer still runs.
std::atomic<std::atomic<bool>*> gFlag{nullptr};
std::shared_ptr<std::atomic<bool>> gKeep;

BOOL WINAPI onConsoleEvent(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;  // closing: the default
  if (std::atomic<bool>* f = gFlag.load()) f->store(true);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(const Context& ctx) {
  gKeep = ctx.flag_;
  gFlag.store(gKeep.get());
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  gFlag.store(nullptr);
}

}  // namespace yav
