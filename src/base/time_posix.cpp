#include <time.h>

#include <cstdio>

#include "base/time.hpp"

namespace yav::timeutil {

Time now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec), false};
}

std::string localDate(const Time& t) {
  // localtime_r need not look at TZ again by itself; tzset makes a changed
  // zone count.
  ::tzset();
  time_t sec = static_cast<time_t>(t.sec);
  struct tm tm;
  if (static_cast<std::int64_t>(sec) != t.sec || ::localtime_r(&sec, &tm) == nullptr) {
    return utcDate(t);
  }
  return formatDate(static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Clock localClock(const Time& t, const Time& today) {
  ::tzset();
  time_t sec = static_cast<time_t>(t.sec), ref = static_cast<time_t>(today.sec);
  struct tm tm, refTm;
  if (::localtime_r(&sec, &tm) == nullptr || ::localtime_r(&ref, &refTm) == nullptr) {
    if (::gmtime_r(&sec, &tm) == nullptr || ::gmtime_r(&ref, &refTm) == nullptr) return {};
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return {buf, tm.tm_year == refTm.tm_year && tm.tm_yday == refTm.tm_yday};
}

}  // namespace yav::timeutil
