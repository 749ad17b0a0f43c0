#include "base/io.hpp"
#include <unistd.h>
// STUB: to be replaced.
namespace yav::io {
namespace { struct FdWriter : Writer { int fd; explicit FdWriter(int f) : fd(f) {} void write(std::string_view t) override { if (::write(fd, t.data(), t.size()) < 0) {} } };
struct StdinLines : LineSource { ByteLineSplitter s; std::optional<std::string> readLine() override { return s.next([](char* b, std::size_t n) { return static_cast<long>(::read(0, b, n)); }); } }; }
Writer& stdoutWriter() { static FdWriter w(1); return w; }
Writer& stderrWriter() { static FdWriter w(2); return w; }
LineSource& stdinLines() { static StdinLines l; return l; }
std::optional<std::string> StringLines::readLine() {
  return split_.next([this](char* b, std::size_t n) { std::size_t k = std::min(n, text_.size() - pos_); text_.copy(b, k, pos_); pos_ += k; return static_cast<long>(k); });
}
}
