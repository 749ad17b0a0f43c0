// Named moments at which the tests can have yav die outright, as a kill or a
// power loss would end it, to see what the next run makes of what is left.
#pragma once

#include <string_view>

namespace yav::killpoint {

// Ends the process at once, running nothing on the way out, when the
// environment variable YAV_TEST_KILL_AT names this moment.
void at(std::string_view moment);

}  // namespace yav::killpoint
