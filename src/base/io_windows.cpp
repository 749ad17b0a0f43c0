#include <windows.h>

#include <algorithm>
#include <atomic>

#include "base/backoff.hpp"
#include "base/io.hpp"
#include "base/win.hpp"

namespace yav::io {

namespace {

bool isConsole(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

bool usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// A console shows UTF-16 as it is whatever its code page; everything else
// gets the bytes unchanged, LF staying LF.
class StdSink : public TextSink {
 public:
  explicit StdSink(DWORD which) : which_(which) {}

  void write(std::string_view text) override {
    HANDLE h = GetStdHandle(which_);
    if (!usable(h) || text.empty()) return;
    if (isConsole(h)) {
      writeConsole(h, win::widen(text));
    } else {
      writeBytes(h, text);
    }
  }

 private:
  static void writeConsole(HANDLE h, std::wstring_view w) {
    // Old consoles refuse very large writes; pieces end between the halves
    // of a surrogate pair never.
    constexpr std::size_t kChunk = 8192;
    while (!w.empty()) {
      std::size_t n = std::min(w.size(), kChunk);
      if (n < w.size() && w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n;
      DWORD done = 0;
      if (!WriteConsoleW(h, w.data(), static_cast<DWORD>(n), &done, nullptr) || done == 0) return;
      w.remove_prefix(std::min<std::size_t>(done, w.size()));
    }
  }

  static void writeBytes(HANDLE h, std::string_view text) {
    while (!text.empty()) {
      DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
      DWORD done = 0;
      if (!WriteFile(h, text.data(), want, &done, nullptr) || done == 0) return;
      text.remove_prefix(done);
    }
  }

  DWORD which_;
};

// Whether a console read of standard input is under way (or about to begin).
std::atomic<bool> gConsoleReading{false};

// Ctrl+C must end a console read that waits. Windows's console ends it
// itself, Wine's lets it wait on, and neither ends one that begins just after
// the interrupt. So while a read is under way this handler cancels it. The
// console calls handlers newest first on a thread of its own, so it runs
// before the one that cancels the run's context, and passes the event on.
BOOL WINAPI cancelConsoleRead(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  // A read about to begin is waited for; only standard input's own reads,
  // all of them on the main thread, are cancelled.
  const ULONGLONG end = GetTickCount64() + 200;
  while (gConsoleReading.load() && GetTickCount64() < end) {
    if (CancelIoEx(in, nullptr) || GetLastError() != ERROR_NOT_FOUND) break;
    Sleep(1);
  }
  return FALSE;
}

class ConsoleReading {
 public:
  ConsoleReading() {
    gConsoleReading.store(true);
    SetConsoleCtrlHandler(cancelConsoleRead, TRUE);
  }
  // In this order: SetConsoleCtrlHandler may wait for a handler that runs,
  // so that handler's wait for a read to cancel must be ended first.
  ~ConsoleReading() {
    gConsoleReading.store(false);
    SetConsoleCtrlHandler(cancelConsoleRead, FALSE);
  }
  ConsoleReading(const ConsoleReading&) = delete;
  ConsoleReading& operator=(const ConsoleReading&) = delete;
};

// Reads watch ctx, which the console's handler cancels on Ctrl+C from a
// thread of its own.
class StdinLines : public LineSource {
 public:
  void watch(const Context& ctx) { ctx_ = ctx; }

  std::optional<std::string> readLine() override {
    return split_.next([this](char* buf, std::size_t n) { return read(buf, n); });
  }

 private:
  long read(char* buf, std::size_t n) {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (!usable(h)) return 0;
    if (ctx_.cancelled()) return -1;
    if (isConsole(h)) return readConsole(h, buf, n);
    if (GetFileType(h) == FILE_TYPE_PIPE && !waitForPipe(h)) return -1;
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(h, buf, want, &got, nullptr)) {
      DWORD e = GetLastError();
      return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long>(got);
  }

  // Whether the pipe holds bytes or has ended; false once ctx is cancelled.
  // The pipe is looked at every few milliseconds rather than waited on in
  // ReadFile, so that nothing from the handler's thread is needed to end
  // the wait.
  bool waitForPipe(HANDLE h) {
    Backoff pause(std::chrono::milliseconds(1), std::chrono::milliseconds(20), 2);
    while (!ctx_.cancelled()) {
      DWORD avail = 0;
      // A failure (the writer is gone) is for ReadFile to report.
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) || avail > 0) return true;
      pause.pause();
    }
    return false;
  }

  // Ctrl+C ends a waiting ReadConsoleW before the handler that cancels ctx
  // has run; that handler is given a moment.
  bool interruptArrives() const {
    const ULONGLONG end = GetTickCount64() + 250;
    while (!ctx_.cancelled() && GetTickCount64() < end) Sleep(5);
    return ctx_.cancelled();
  }

  // Console input comes as UTF-16 and leaves as UTF-8. A surrogate pair may
  // be cut between two reads; its first half waits for the second.
  long readConsole(HANDLE h, char* buf, std::size_t n) {
    while (converted_.empty()) {
      if (ended_) return 0;
      wchar_t w[4096];
      DWORD got = 0;
      BOOL ok = FALSE;
      {
        ConsoleReading reading;
        // Checked once the handler is in place, so no interrupt falls between.
        if (ctx_.cancelled()) return -1;
        ok = ReadConsoleW(h, w, 4096, &got, nullptr);
      }
      if ((!ok || got == 0) && interruptArrives()) return -1;
      if (!ok) return -1;
      // Nothing read (Ctrl+C at the prompt) or Ctrl+Z at the start of a read
      // ends the input, as the console's own convention has it.
      if (got == 0 || w[0] == 0x1A) {
        ended_ = true;
        if (highHalf_ != 0) converted_ = "\xEF\xBF\xBD";
        highHalf_ = 0;
        continue;
      }
      std::wstring units;
      if (highHalf_ != 0) units += highHalf_;
      units.append(w, got);
      highHalf_ = 0;
      if (units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        highHalf_ = units.back();
        units.pop_back();
      }
      converted_ = win::narrow(units);
    }
    std::size_t k = std::min(n, converted_.size());
    converted_.copy(buf, k);
    converted_.erase(0, k);
    return static_cast<long>(k);
  }

  Context ctx_;
  ByteLineSplitter split_;
  std::string converted_;
  wchar_t highHalf_ = 0;
  bool ended_ = false;
};

}  // namespace

TextSink& standardOutput() {
  static StdSink w(STD_OUTPUT_HANDLE);
  return w;
}

TextSink& standardError() {
  static StdSink w(STD_ERROR_HANDLE);
  return w;
}

LineSource& stdinLines(const Context& ctx) {
  static StdinLines lines;
  lines.watch(ctx);
  return lines;
}

}  // namespace yav::io
