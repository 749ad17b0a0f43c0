// The pauses between tries of something that should succeed soon, such as
// taking a lock or opening a file another program holds for a moment: the
// first short, each one after grown, and none longer than a most. Each
// caller gives the waits its own case needs.
#pragma once

#include <chrono>

namespace yav {

class Backoff {
 public:
  // Pauses of first, then each times factor plus step, up to most.
  constexpr Backoff(std::chrono::milliseconds first, std::chrono::milliseconds most, int factor = 1,
                    std::chrono::milliseconds step = {})
      : next_(first), most_(most), factor_(factor), step_(step) {}

  // The pause the next call to pause() sleeps for.
  std::chrono::milliseconds next() const { return next_; }
  // Sleeps for the next pause, then grows it.
  void pause();

 private:
  std::chrono::milliseconds next_;
  std::chrono::milliseconds most_;
  int factor_;
  std::chrono::milliseconds step_;
};

}  // namespace yav
