#include <unistd.h>

#include <cerrno>

#include "base/io.hpp"
#include "base/posix.hpp"

namespace yav::io {

namespace {

class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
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
  std::optional<std::string> readLine() override {
    return split_.next([this](char* buf, std::size_t n) {
      return static_cast<long>(posix::retryEintr([&] { return ::read(fd_, buf, n); }));
    });
  }

 private:
  int fd_;
  ByteLineSplitter split_;
};

}  // namespace

Writer& stdoutWriter() {
  static FdWriter w(STDOUT_FILENO);
  return w;
}

Writer& stderrWriter() {
  static FdWriter w(STDERR_FILENO);
  return w;
}

LineSource& stdinLines() {
  static FdLines lines(STDIN_FILENO);
  return lines;
}

}  // namespace yav::io
