#include "base/time.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/scoped_env.hpp"

namespace {

using yav::timeutil::Time;
using yavtest::ScopedEnv;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

Time at(std::int64_t sec, std::int32_t nsec) {
  return {sec, nsec, false};
}

TEST(Time, FromUnixMillisKeepsNanosInRange) {
  const struct {
    std::int64_t ms;
    std::int64_t sec;
    std::int32_t nsec;
  } cases[] = {
      {0, 0, 0},
      {1, 0, 1'000'000},
      {1500, 1, 500'000'000},
      {1'700'000'000'123, 1'700'000'000, 123'000'000},
      {-1, -1, 999'000'000},
      {-999, -1, 1'000'000},
      {-1000, -1, 0},
      {-1001, -2, 999'000'000},
      {kMax, kMax / 1000, 807'000'000},
      {kMin, kMin / 1000 - 1, 192'000'000},
  };
  for (const auto& c : cases) {
    Time t = yav::timeutil::fromUnixMillis(c.ms);
    EXPECT_EQ(t.sec, c.sec) << c.ms;
    EXPECT_EQ(t.nsec, c.nsec) << c.ms;
    EXPECT_FALSE(t.zero) << c.ms;
  }
}

TEST(Time, SubNanosSaturatesOnlyWhenTheResultOverflows) {
  const struct {
    Time a, b;
    std::int64_t want;
  } cases[] = {
      {at(10, 0), at(3, 500'000'000), 6'500'000'000},
      {at(3, 500'000'000), at(10, 0), -6'500'000'000},
      {at(5, 1), at(5, 1), 0},
      // Seconds times 1e9 overflow, but the nanoseconds bring it back.
      {at(9'223'372'037, 0), at(0, 999'999'999), 9'223'372'036'000'000'001},
      {at(-9'223'372'037, 999'999'999), at(0, 0), -9'223'372'036'000'000'001},
      {at(9'223'372'036, 854'775'807), at(0, 0), kMax},
      {at(9'223'372'036, 854'775'808), at(0, 0), kMax},
      {at(kMax, 999'999'999), at(kMin, 0), kMax},
      {at(kMin, 0), at(kMax, 999'999'999), kMin},
      {at(-9'223'372'037, 0), at(0, 0), kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(yav::timeutil::subNanos(c.a, c.b), c.want)
        << c.a.sec << "." << c.a.nsec << " - " << c.b.sec << "." << c.b.nsec;
  }
}

TEST(Time, AfterIsStrict) {
  EXPECT_TRUE(yav::timeutil::after(at(2, 0), at(1, 999'999'999)));
  EXPECT_TRUE(yav::timeutil::after(at(1, 2), at(1, 1)));
  EXPECT_FALSE(yav::timeutil::after(at(1, 1), at(1, 1)));
  EXPECT_FALSE(yav::timeutil::after(at(-1, 0), at(0, 0)));
}

TEST(Time, NowIsARecordedTimeOfToday) {
  Time t = yav::timeutil::now();
  EXPECT_FALSE(t.zero);
  EXPECT_GE(t.nsec, 0);
  EXPECT_LT(t.nsec, 1'000'000'000);
  EXPECT_TRUE(yav::timeutil::after(t, yav::timeutil::fromUnixMillis(1'700'000'000'000)));
}

TEST(Time, UtcDateCoversEveryYear) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01"},
      {-1, "1969-12-31"},
      {951'782'400, "2000-02-29"},
      {1'700'000'000, "2023-11-14"},
      {-62'135'596'800, "0001-01-01"},
      {-62'135'596'801, "0000-12-31"},
      {-62'167'219'201, "-0001-12-31"},
      {253'402'300'799, "9999-12-31"},
      {253'402'300'800, "10000-01-01"},
      {kMax, "292277026596-12-04"},
      {kMin, "-292277022657-01-27"},
  };
  for (const auto& [sec, want] : cases) {
    EXPECT_EQ(yav::timeutil::utcDate(at(sec, 0)), want) << sec;
  }
}

TEST(Time, LocalDateFollowsTheZone) {
  // 2023-11-14 22:13:20 UTC and 2023-11-15 03:00:00 UTC. The zones are
  // written the way both the C library and the Windows C runtime read them.
  const Time evening = yav::timeutil::fromUnixMillis(1'700'000'000'000);
  const Time night = yav::timeutil::fromUnixMillis(1'700'017'200'000);
  const struct {
    const char* tz;
    const char* evening;
    const char* night;
  } cases[] = {
      {"UTC0", "2023-11-14", "2023-11-15"},
      {"ICT-7", "2023-11-15", "2023-11-15"},
      {"EST5", "2023-11-14", "2023-11-14"},
  };
  for (const auto& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(yav::timeutil::localDate(evening), c.evening) << c.tz;
    EXPECT_EQ(yav::timeutil::localDate(night), c.night) << c.tz;
  }
}

TEST(Time, LocalDateBeyondThePlatformsRangeIsTheUtcDate) {
  ScopedEnv tz("TZ", "ICT-7");
  // 20:00 UTC, so that the zone's +7 hours would change the date.
  std::int64_t late = kMax - kMax % 86400 - 4 * 3600;
  EXPECT_EQ(yav::timeutil::localDate(at(late, 0)), yav::timeutil::utcDate(at(late, 0)));
#ifdef _WIN32
  // The Windows C runtime stops at the year 3000.
  const std::int64_t year3001 = 32'535'216'000 + 20 * 3600;  // 3001-01-01 20:00 UTC
  EXPECT_EQ(yav::timeutil::localDate(at(year3001, 0)), "3001-01-01");
#endif
}

// Reset times come as ISO 8601 text: only a whole date and time with its
// zone names one instant.
TEST(Time, ParseISO8601) {
  // 2023-11-14 22:13:20 UTC is 1,700,000,000 seconds after the epoch.
  const struct {
    const char* text;
    std::int64_t sec;
    std::int32_t nsec;
  } good[] = {
      {"2023-11-14T22:13:20Z", 1'700'000'000, 0},
      {"2023-11-14t22:13:20z", 1'700'000'000, 0},
      {"2023-11-14 22:13:20Z", 1'700'000'000, 0},
      {"2023-11-15T05:13:20+07:00", 1'700'000'000, 0},
      {"2023-11-14T17:13:20-0500", 1'700'000'000, 0},
      {"2023-11-14T22:13:20.25Z", 1'700'000'000, 250'000'000},
      {"2023-11-14T22:13Z", 1'699'999'980, 0},
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2024-02-29T00:00:00Z", 1'709'164'800, 0},
  };
  for (const auto& g : good) {
    auto t = yav::timeutil::parseISO8601(g.text);
    ASSERT_TRUE(t.has_value()) << g.text;
    EXPECT_EQ(*t, at(g.sec, g.nsec)) << g.text;
  }
  for (const char* bad : {"", "2023-11-14", "2023-11-14T22:13:20", "2023-11-14T22:13:20+7",
                          "2023-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2023-11-14T24:00:00Z",
                          "2023-11-14T22:13:20Zx", "2023-11-14T22:13:20.Z", "1700000000"}) {
    EXPECT_FALSE(yav::timeutil::parseISO8601(bad).has_value()) << bad;
  }
}

TEST(Time, FromUnixSecondsAndLocalClock) {
  EXPECT_EQ(yav::timeutil::fromUnixSeconds(1'700'000'000.5), at(1'700'000'000, 500'000'000));
  EXPECT_EQ(yav::timeutil::fromUnixSeconds(-0.5), at(-1, 500'000'000));
  EXPECT_FALSE(yav::timeutil::fromUnixSeconds(1e300).has_value());
  EXPECT_FALSE(yav::timeutil::fromUnixSeconds(std::numeric_limits<double>::quiet_NaN()));

  ScopedEnv tz("TZ", "ICT-7");
  const Time evening = at(1'700'000'000, 0);  // 05:13 on the 15th in ICT
  auto clock = yav::timeutil::localClock(evening, at(1'700'000'000 + 3600, 0));
  EXPECT_EQ(clock.time, "05:13");
  EXPECT_TRUE(clock.today);
  EXPECT_FALSE(yav::timeutil::localClock(evening, at(1'700'000'000 - 6 * 3600, 0)).today);
}

}  // namespace
