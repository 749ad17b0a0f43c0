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

Entry entry(std::int64_t when, std::string place, std::string from, std::string to, std::string why,
            std::optional<double> used) {
  Entry e;
  e.at = at(when);
  e.place = std::move(place);
  e.from = std::move(from);
  e.to = std::move(to);
  e.why = std::move(why);
  e.used = used;
  return e;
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
    Entry e =
        entry(1000 + i, i % 2 ? "work" : "", "from" + std::to_string(i), "to", "fiveHour", 96.5);
    if (i == 59) {
      e.to = "";
      e.free = "spare";
      e.until = at(9000);
      e.busy = {"home", "extra"};
    }
    ASSERT_FALSE(yav::rotation::append(path, e));
  }
  std::vector<Entry> log = yav::rotation::load(path);
  ASSERT_EQ(log.size(), yav::rotation::kKept);
  EXPECT_EQ(log.front().from, "from10");
  EXPECT_EQ(log.back().from, "from59");
  EXPECT_EQ(log.back().place, "work");
  EXPECT_EQ(log.back().used, 96.5);
  // A try that found no room keeps which account has room first, and when.
  EXPECT_EQ(log.back().free, "spare");
  EXPECT_EQ(log.back().until, at(9000));
  EXPECT_EQ(log.back().busy, (std::vector<std::string>{"home", "extra"}));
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
      entry(now - 2 * 3600, "", "work", "spare", "fiveHour", 96),
      entry(now - 90, "", "spare", "work", "hand", std::nullopt),
      entry(now - 60, "", "extra", "", "fiveHour", 98),
  };
  EXPECT_TRUE(yav::rotation::leftInWindow(log, "work", limits, "fiveHour", at(now)));
  EXPECT_EQ(yav::rotation::leftUntil(log, "work", limits, at(now)), at(now + 3600));
  // Moved by hand, a try that found no room, an earlier window, or one
  // whose reset time has passed: no hold on it.
  EXPECT_FALSE(yav::rotation::leftInWindow(log, "spare", limits, "fiveHour", at(now)));
  EXPECT_FALSE(yav::rotation::leftInWindow(log, "extra", limits, "fiveHour", at(now)));
  EXPECT_FALSE(
      yav::rotation::leftInWindow(log, "work", five(97, now + 4 * 3600), "fiveHour", at(now)));
  EXPECT_FALSE(yav::rotation::leftUntil(log, "work", five(97, now - 10), at(now)));
  // Without a reset time kept, the window ends at the latest its length
  // after the move.
  EXPECT_EQ(yav::rotation::leftUntil(log, "work", Limits{}, at(now)), at(now + 3 * 3600));
  // The weekly window is its own: a move for the five-hour one is no
  // hold on it.
  const Limits week{{}, {96, at(now + 24 * 3600)}};
  EXPECT_FALSE(yav::rotation::leftInWindow(log, "work", week, "sevenDay", at(now)));
  std::vector<Entry> weekly = log;
  weekly.push_back(entry(now - 24 * 3600, "", "work", "extra", "sevenDay", 95));
  EXPECT_TRUE(yav::rotation::leftInWindow(weekly, "work", week, "sevenDay", at(now)));
  EXPECT_EQ(yav::rotation::leftUntil(weekly, "work", week, at(now)), at(now + 24 * 3600));
}

}  // namespace
