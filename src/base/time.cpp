#include "base/time.hpp"
// STUB: to be replaced.
namespace yav::timeutil {
Time now() { return {}; }
Time fromUnixMillis(std::int64_t ms) { return {ms / 1000, static_cast<std::int32_t>((ms % 1000) * 1000000), false}; }
std::int64_t subNanos(const Time& a, const Time& b) { return (a.sec - b.sec) * 1000000000LL + (a.nsec - b.nsec); }
bool after(const Time& a, const Time& b) { return a.sec > b.sec || (a.sec == b.sec && a.nsec > b.nsec); }
std::string localDate(const Time&) { return "0000-00-00"; }
}
