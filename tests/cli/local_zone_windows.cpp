#include <stdlib.h>
#include <time.h>

#include <cstdlib>

#include "cli/local_zone.hpp"

namespace yavtest {

LocalZoneUTC::LocalZoneUTC() {
  if (const char* tz = std::getenv("TZ")) saved_ = tz;
  _putenv_s("TZ", "UTC0");
  _tzset();
}

LocalZoneUTC::~LocalZoneUTC() {
  // An empty value removes the variable.
  _putenv_s("TZ", saved_ ? saved_->c_str() : "");
  _tzset();
}

}  // namespace yavtest
