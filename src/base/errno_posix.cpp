#include <cerrno>
#include <cstring>

#include "base/posix.hpp"
#include "base/text.hpp"

namespace yav::posix {

namespace {

// strerror_r comes in a GNU form that returns the text and an XSI form that
// fills the buffer; accept whichever the C library declares.
[[maybe_unused]] const char* strerrorResult(const char* text, const char*) {
  return text;
}
[[maybe_unused]] const char* strerrorResult(int rc, const char* buf) {
  return rc == 0 ? buf : nullptr;
}

}  // namespace

std::string errnoText(int err) {
  char buf[256] = {};
  const char* text = strerrorResult(strerror_r(err, buf, sizeof buf), buf);
  return text::lowerFirst(text != nullptr && *text != '\0' ? text : "errno " + std::to_string(err));
}

Error pathError(std::string op, std::string path, int err) {
  return makeError<PathError>(std::move(op), std::move(path), errnoText(err), err == ENOENT);
}

}  // namespace yav::posix
