#include "base/backoff.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

TEST(Backoff, PausesGrowByFactorAndStepUpToTheMost) {
  struct Case {
    yav::Backoff backoff;
    std::vector<long> pauses;
  };
  for (Case c :
       {Case{yav::Backoff(milliseconds(1), milliseconds(8), 2), {1, 2, 4, 8, 8}},
        Case{yav::Backoff(milliseconds(1), milliseconds(3), 1, milliseconds(1)), {1, 2, 3, 3}},
        Case{yav::Backoff(milliseconds(2), milliseconds(2)), {2, 2, 2}}}) {
    std::vector<long> got;
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
      got.push_back(static_cast<long>(c.backoff.next().count()));
      c.backoff.pause();
    }
    EXPECT_EQ(got, c.pauses);
  }
}

}  // namespace
