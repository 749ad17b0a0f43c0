// Standard streams. On Windows a console gets UTF-16 through WriteConsoleW /
// ReadConsoleW so that Vietnamese and box-drawing characters show whatever
// the code page is; pipes and files get raw UTF-8 with LF line ends.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.hpp"

namespace yav::io {

// Where text goes. Errors of the stream are ignored, as nobody could be told.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
};

// Where lines come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its LF (and without one CR before the LF), or
  // nullopt at end of input, on a read error, or when a line (its LF
  // included) is longer than kMaxLine bytes.
  virtual std::optional<std::string> readLine() = 0;
};

constexpr std::size_t kMaxLine = 64 * 1024;

// The process's standard output and standard error.
TextSink& standardOutput();
TextSink& standardError();

// Standard input, line by line. Reads watch ctx: once the interrupt has
// cancelled it, a read that waits for input ends at once with no line, and
// no later read waits. There is one standard input, so there is one source;
// each call hands it the context to watch from then on.
LineSource& stdinLines(const Context& ctx);

// A sink that collects everything into a string (for tests and captures).
class StringSink : public TextSink {
 public:
  void write(std::string_view text) override { buf_.append(text); }
  const std::string& str() const { return buf_; }

 private:
  std::string buf_;
};

// Splits lines out of a byte reader: shared by the stdin reader and tests.
class ByteLineSplitter {
 public:
  // read(buf, n) gives the number of bytes read, 0 at end, negative on error.
  template <class ReadFn>
  std::optional<std::string> next(ReadFn&& read);

 private:
  std::string pending_;
  bool eof_ = false;
  bool failed_ = false;
};

// A LineSource over a fixed text (for tests).
class StringLines : public LineSource {
 public:
  explicit StringLines(std::string text) : text_(std::move(text)) {}
  std::optional<std::string> readLine() override;

 private:
  std::string text_;
  std::size_t pos_ = 0;
  ByteLineSplitter split_;
};

template <class ReadFn>
std::optional<std::string> ByteLineSplitter::next(ReadFn&& read) {
  if (failed_) return std::nullopt;
  for (;;) {
    std::size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      if (nl + 1 > kMaxLine) {
        failed_ = true;
        return std::nullopt;
      }
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (pending_.size() > kMaxLine) {
      failed_ = true;
      return std::nullopt;
    }
    if (eof_) {
      if (pending_.empty()) return std::nullopt;
      std::string line = std::move(pending_);
      pending_.clear();
      return line;
    }
    char buf[4096];
    long n = read(buf, sizeof buf);
    if (n < 0) {
      failed_ = true;
      return std::nullopt;
    }
    if (n == 0) {
      eof_ = true;
      continue;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace yav::io
