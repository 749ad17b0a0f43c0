#include <cstdlib>
#include <ctime>

#include "cli/local_zone.hpp"

namespace yavtest {

LocalZoneUTC::LocalZoneUTC() {
  if (const char* tz = std::getenv("TZ")) saved_ = tz;
  setenv("TZ", "UTC0", 1);
  tzset();
}

LocalZoneUTC::~LocalZoneUTC() {
  if (saved_) {
    setenv("TZ", saved_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace yavtest
