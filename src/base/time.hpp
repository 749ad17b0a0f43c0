// Points in time with nanosecond precision and local calendar dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The local wall-clock time of t as "HH:MM", and whether it falls on the
// same local date as today; UTC where the platform cannot place it.
struct Clock {
  std::string time;
  bool today = false;
};
Clock localClock(const Time& t, const Time& today);

// A date and time in ISO 8601 with its zone: "2026-12-14T14:05:00Z",
// "2026-12-14T21:05:00.123+07:00" (a space may stand for the T, and the
// seconds may be left out). nullopt for anything else.
std::optional<Time> parseISO8601(std::string_view text);

// The instant seconds (which may have a fraction) after the epoch; nullopt
// when that is no instant a Time can hold.
std::optional<Time> fromUnixSeconds(double seconds);

// The date of t in UTC as "YYYY-MM-DD", for any instant (years before 1 get
// a minus sign, years past 9999 more digits).
std::string utcDate(const Time& t);

// t in UTC as ISO 8601 to the second: "YYYY-MM-DDTHH:MM:SSZ".
std::string utcISO(const Time& t);

// Whether t falls in the years 0000 to 9999, the only ones ISO 8601 writes
// without an agreement between the parties; a figure outside them is no
// time anyone meant.
bool inFourDigitYears(const Time& t);

// The "YYYY-MM-DD" text of a calendar date.
std::string formatDate(std::int64_t year, int month, int day);

}  // namespace yav::timeutil
