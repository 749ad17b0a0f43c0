#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/io.hpp"
#include "base/posix.hpp"

namespace yav::io {

namespace {

class FdSink : public TextSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view text) override {
    while (!text.empty()) {
      ssize_t n = posix::retryEintr([&] { return ::write(fd_, text.data(), text.size()); });
      if (n <= 0) return;  // nobody to tell
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

class FdLines : public LineSource {
 public:
  explicit FdLines(int fd) : fd_(fd) {}
  void watch(const Context& ctx) { ctx_ = ctx; }
  std::optional<std::string> readLine() override {
    return split_.next([this](char* buf, std::size_t n) -> long {
      if (!waitForInput()) return -1;
      return static_cast<long>(posix::retryEintr([&] { return ::read(fd_, buf, n); }));
    });
  }

 private:
  // Whether there is something for read() to give (input, its end or an
  // error); false once ctx is cancelled. The interrupt's handler is installed
  // with SA_RESTART so that no other call notices it, which would leave a
  // plain read() waiting for Enter. Here SIGINT stays blocked except inside
  // the wait (ppoll(), pselect() on macOS), which lets it in and waits as one
  // step: an interrupt that comes after the check of ctx still ends the wait,
  // since neither call is ever restarted.
  bool waitForInput() {
    sigset_t interrupt, outside;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, &outside);
    bool ready = false;
    while (!ctx_.cancelled()) {
      int n = posix::waitReadable(fd_, outside);
      if (n > 0 || (n < 0 && errno != EINTR)) {
        ready = true;
        break;
      }
    }
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    return ready;
  }

  int fd_;
  Context ctx_;
  ByteLineSplitter split_;
};

}  // namespace

TextSink& standardOutput() {
  static FdSink w(STDOUT_FILENO);
  return w;
}

TextSink& standardError() {
  static FdSink w(STDERR_FILENO);
  return w;
}

LineSource& stdinLines(const Context& ctx) {
  static FdLines lines(STDIN_FILENO);
  lines.watch(ctx);
  return lines;
}

}  // namespace yav::io
