#include <windows.h>

#include <algorithm>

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
class StdWriter : public Writer {
 public:
  explicit StdWriter(DWORD which) : which_(which) {}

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

class StdinLines : public LineSource {
 public:
  std::optional<std::string> readLine() override {
    return split_.next([this](char* buf, std::size_t n) { return read(buf, n); });
  }

 private:
  long read(char* buf, std::size_t n) {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (!usable(h)) return 0;
    if (isConsole(h)) return readConsole(h, buf, n);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(h, buf, want, &got, nullptr)) {
      DWORD e = GetLastError();
      return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long>(got);
  }

  // Console input comes as UTF-16 and leaves as UTF-8. A surrogate pair may
  // be cut between two reads; its first half waits for the second.
  long readConsole(HANDLE h, char* buf, std::size_t n) {
    while (converted_.empty()) {
      if (ended_) return 0;
      wchar_t w[4096];
      DWORD got = 0;
      if (!ReadConsoleW(h, w, 4096, &got, nullptr)) return -1;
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

  ByteLineSplitter split_;
  std::string converted_;
  wchar_t highHalf_ = 0;
  bool ended_ = false;
};

}  // namespace

Writer& stdoutWriter() {
  static StdWriter w(STD_OUTPUT_HANDLE);
  return w;
}

Writer& stderrWriter() {
  static StdWriter w(STD_ERROR_HANDLE);
  return w;
}

LineSource& stdinLines() {
  static StdinLines lines;
  return lines;
}

}  // namespace yav::io
