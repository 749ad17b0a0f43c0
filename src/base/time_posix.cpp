#include <time.h>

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

}  // namespace yav::timeutil
