#include "base/backoff.hpp"

#include <algorithm>
#include <thread>

namespace yav {

void Backoff::pause() {
  std::this_thread::sleep_for(next_);
  next_ = std::min(next_ * factor_ + step_, most_);
}

}  // namespace yav
