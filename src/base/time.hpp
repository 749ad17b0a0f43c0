// Points in time with nanosecond precision and local calendar dates.
#pragma once

#include <cstdint>
#include <string>

namespace yav::timeutil {

// An instant, sec seconds and nsec nanoseconds after 1970-01-01 00:00:00 UTC.
// The zero Time stands for "not recorded".
struct Time {
  std::int64_t sec = 0;
  std::int32_t nsec = 0;  // 0 .. 999,999,999
  bool zero = true;

  friend bool operator==(const Time&, const Time&) = default;
};

Time now();

// The instant ms milliseconds after the epoch (ms may be any int64).
Time fromUnixMillis(std::int64_t ms);

// a - b in nanoseconds, saturated at the int64 limits.
std::int64_t subNanos(const Time& a, const Time& b);

// True when a lies strictly after b.
bool after(const Time& a, const Time& b);

// The date of t in the local time zone as "YYYY-MM-DD". An instant that the
// platform cannot place in local time gets its date in UTC instead.
std::string localDate(const Time& t);

// The date of t in UTC as "YYYY-MM-DD", for any instant (years before 1 get
// a minus sign, years past 9999 more digits).
std::string utcDate(const Time& t);

// The "YYYY-MM-DD" text of a calendar date.
std::string formatDate(std::int64_t year, int month, int day);

}  // namespace yav::timeutil
