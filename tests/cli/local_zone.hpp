// Pins the local time zone of the test process to UTC while an object lives,
// so that local dates in expected texts do not depend on the machine.
#pragma once

#include <optional>
#include <string>

namespace yavtest {

class LocalZoneUTC {
 public:
  LocalZoneUTC();
  ~LocalZoneUTC();
  LocalZoneUTC(const LocalZoneUTC&) = delete;
  LocalZoneUTC& operator=(const LocalZoneUTC&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace yavtest
