// When the status line starts a move, and the log of moves.
#include "rotation/rotation.hpp"

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace {

using yav::rotation::Entry;
using yav::usage::Limits;
using yav::usage::Window;

yav::timeutil::Time at(std::int64_t sec) {
  return {sec, 0, false};
}

Limits five(double used, std::int64_t resets = 5000) {
  return {{used, at(resets)}, {}};
}

TEST(RotationCrossing, OnlyAFigureSeenBelowTheThresholdCrossesIt) {
  struct Case {
    const char* name;
    std::optional<Limits> before;
    Limits now;
    std::string_view crossed;
  };
  const Case cases[] = {
      {"under the threshold", five(50), five(94), ""},
      {"from under it to it", five(94), five(95), yav::rotation::kFiveHour},
      {"never seen before", std::nullopt, five(97), yav::rotation::kFiveHour},
      {"a limit reached outright", five(60), five(100), yav::rotation::kFiveHour},
      {"seen over it already in this window", five(96), five(99), ""},
      {"over it in a new window", five(96, 5000), five(96, 23000), yav::rotation::kFiveHour},
      {"the weekly one", Limits{{10, at(1)}, {90, at(9)}}, Limits{{10, at(1)}, {95, at(9)}},
       yav::rotation::kSevenDay},
      {"no figures", five(50), Limits{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(yav::rotation::crossing(c.before, c.now, 95), c.crossed);
  }
}

TEST(RotationLog, KeepsTheNewestAndPassesOverWhatItCannotRead) {
  yavtest::TempDir dir;
  const std::string path = dir.at("rotations.log");
  EXPECT_TRUE(yav::rotation::load(path).empty());
  for (int i = 0; i < 60; ++i) {
    Entry e{at(1000 + i), i % 2 ? "work" : "", "from" + std::to_string(i), "to", "fiveHour", 96.5};
    ASSERT_FALSE(yav::rotation::append(path, e));
  }
  std::vector<Entry> log = yav::rotation::load(path);
  ASSERT_EQ(log.size(), yav::rotation::kKept);
  EXPECT_EQ(log.front().from, "from10");
  EXPECT_EQ(log.back().from, "from59");
  EXPECT_EQ(log.back().place, "work");
  EXPECT_EQ(log.back().used, 96.5);
  EXPECT_EQ(yav::rotation::newestAt(log, "")->from, "from58");
  EXPECT_EQ(yav::rotation::newestAt(log, "other"), nullptr);

  yavtest::writeFile(path,
                     "not json\n{\"at\": 5, \"from\": \"a\", \"to\": \"\"}\n{\"from\": \"b\"}\n");
  log = yav::rotation::load(path);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].from, "a");
  EXPECT_FALSE(log[0].used);
}

TEST(RotationLog, AnAccountLeftInTheRunningWindowIsNotLeftAgain) {
  const std::int64_t now = 100000;
  const Limits limits = five(97, now + 3600);
  const std::vector<Entry> log = {
      {at(now - 2 * 3600), "", "work", "spare", "fiveHour", 96},
      {at(now - 60), "", "spare", "work", "hand", std::nullopt},
  };
  EXPECT_TRUE(yav::rotation::leftInWindow(log, "work", limits, "fiveHour", at(now)));
  // Moved by hand, or in an earlier window: no hold on it.
  EXPECT_FALSE(yav::rotation::leftInWindow(log, "spare", limits, "fiveHour", at(now)));
  EXPECT_FALSE(
      yav::rotation::leftInWindow(log, "work", five(97, now + 4 * 3600), "fiveHour", at(now)));
  // The weekly window is longer.
  const Limits week{{}, {96, at(now + 24 * 3600)}};
  EXPECT_TRUE(yav::rotation::leftInWindow(log, "work", week, "sevenDay", at(now)));
}

}  // namespace
