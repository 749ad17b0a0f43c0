#include <cmath>
#include <cstdio>
#include <limits>

#include "base/time.hpp"

namespace yav::timeutil {

namespace {

constexpr std::int64_t kNanosPerSec = 1'000'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H.
// Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  std::int64_t era = floorDiv(y, 400);
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysIn(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly n digits at i.
bool digits(std::string_view s, std::size_t& i, int n, int& out) {
  if (i + static_cast<std::size_t>(n) > s.size()) return false;
  out = 0;
  for (int k = 0; k < n; ++k, ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<Time> parseISO8601(std::string_view s) {
  std::size_t i = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(s, i, 4, year) || i >= s.size() || s[i++] != '-' || !digits(s, i, 2, month) ||
      i >= s.size() || s[i++] != '-' || !digits(s, i, 2, day)) {
    return std::nullopt;
  }
  if (i >= s.size() || (s[i] != 'T' && s[i] != 't' && s[i] != ' ')) return std::nullopt;
  ++i;
  if (!digits(s, i, 2, hour) || i >= s.size() || s[i++] != ':' || !digits(s, i, 2, minute)) {
    return std::nullopt;
  }
  std::int32_t nsec = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!digits(s, i, 2, second)) return std::nullopt;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      std::size_t start = i;
      std::int32_t scale = 100'000'000;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        nsec += static_cast<std::int32_t>(s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
      if (i == start) return std::nullopt;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  std::int64_t offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int sign = s[i++] == '-' ? -1 : 1;
    int oh = 0, om = 0;
    if (!digits(s, i, 2, oh)) return std::nullopt;
    if (i < s.size() && s[i] == ':') ++i;
    if (!digits(s, i, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offset = sign * (oh * 3600 + om * 60);
  } else {
    // Without a zone the text names no one instant.
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::int64_t sec =
      daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return Time{sec, nsec, false};
}

std::optional<Time> fromUnixSeconds(double seconds) {
  // Beyond this no calendar date is meant, and the conversion would overflow.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return std::nullopt;
  double whole = std::floor(seconds);
  auto nsec = static_cast<std::int32_t>(std::llround((seconds - whole) * 1e9));
  auto sec = static_cast<std::int64_t>(whole);
  if (nsec >= kNanosPerSec) {
    nsec -= static_cast<std::int32_t>(kNanosPerSec);
    ++sec;
  }
  return Time{sec, nsec, false};
}

Time fromUnixMillis(std::int64_t ms) {
  std::int64_t sec = ms / 1000;
  std::int64_t rem = ms % 1000;
  if (rem < 0) {  // before 1970: whole seconds round down, the rest counts up
    rem += 1000;
    --sec;
  }
  return {sec, static_cast<std::int32_t>(rem * 1'000'000), false};
}

std::int64_t subNanos(const Time& a, const Time& b) {
  // 128 bits hold any difference of two Times exactly; only the final
  // value needs clamping.
  __int128 d = (static_cast<__int128>(a.sec) - b.sec) * kNanosPerSec + (a.nsec - b.nsec);
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (d > kMax) return kMax;
  if (d < kMin) return kMin;
  return static_cast<std::int64_t>(d);
}

bool after(const Time& a, const Time& b) {
  return a.sec > b.sec || (a.sec == b.sec && a.nsec > b.nsec);
}

std::string formatDate(std::int64_t year, int month, int day) {
  char buf[48];
  unsigned long long absYear = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                        : static_cast<unsigned long long>(year);
  std::snprintf(buf, sizeof buf, "%s%04llu-%02d-%02d", year < 0 ? "-" : "", absYear, month, day);
  return buf;
}

std::string utcDate(const Time& t) {
  // Days to civil date in the proleptic Gregorian calendar (H. Hinnant's
  // algorithm), in 64 bits so that no instant is out of range.
  std::int64_t z = floorDiv(t.sec, 86400) + 719468;
  std::int64_t era = floorDiv(z, 146097);
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return formatDate(year, month, day);
}

std::string utcISO(const Time& t) {
  std::int64_t inDay = t.sec - floorDiv(t.sec, 86400) * 86400;
  char clock[16];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02dZ", static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
  return utcDate(t) + clock;
}

bool inFourDigitYears(const Time& t) {
  // 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
  constexpr std::int64_t kFirst = -62'167'219'200;
  constexpr std::int64_t kLast = 253'402'300'799;
  return t.sec >= kFirst && t.sec <= kLast;
}

}  // namespace yav::timeutil
