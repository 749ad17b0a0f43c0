#include <algorithm>

#include "base/io.hpp"

namespace yav::io {

std::optional<std::string> StringLines::readLine() {
  return split_.next([this](char* buf, std::size_t n) {
    std::size_t k = std::min(n, text_.size() - pos_);
    text_.copy(buf, k, pos_);
    pos_ += k;
    return static_cast<long>(k);
  });
}

}  // namespace yav::io
