#include <windows.h>

#include <cstdio>
#include <ctime>

#include "base/time.hpp"
#include "base/win.hpp"

namespace yav::timeutil {

Time now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return win::fromFileTime(ft);
}

std::string localDate(const Time& t) {
  // _tzset lets a TZ variable decide the zone, as on POSIX systems; without
  // one the system's zone counts.
  _tzset();
  __time64_t sec = t.sec;
  struct tm tm;
  // The C runtime converts 1970 to 3000 only; outside that the UTC date is
  // the best there is.
  if (_localtime64_s(&tm, &sec) != 0) return utcDate(t);
  return formatDate(static_cast<std::int64_t>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Clock localClock(const Time& t, const Time& today) {
  _tzset();
  __time64_t sec = t.sec, ref = today.sec;
  struct tm tm, refTm;
  if (_localtime64_s(&tm, &sec) != 0 || _localtime64_s(&refTm, &ref) != 0) {
    if (_gmtime64_s(&tm, &sec) != 0 || _gmtime64_s(&refTm, &ref) != 0) return {};
  }
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return {buf, tm.tm_year == refTm.tm_year && tm.tm_yday == refTm.tm_yday};
}

}  // namespace yav::timeutil
