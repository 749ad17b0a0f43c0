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

}  // namespace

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

}  // namespace yav::timeutil
