#include "base/killpoint.hpp"

#include <cstdlib>

#include "base/env.hpp"

namespace yav::killpoint {

void at(std::string_view moment) {
  if (env::get("YAV_TEST_KILL_AT") == moment) std::_Exit(137);
}

}  // namespace yav::killpoint
