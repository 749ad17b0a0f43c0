// Seeds for the randomized runs, which print each seed so that a failure
// can be replayed from the environment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yavtest {

// The environment variable's value; otherwise when it is unset or empty.
std::string envOr(const char* name, const std::string& otherwise);

// The seeds text names: a comma-separated list, or "random" for count new
// ones drawn from the system's random source.
std::vector<std::uint64_t> seedsFrom(const std::string& text, int count);

}  // namespace yavtest
