#include "support/seeds.hpp"

#include <cstdlib>
#include <random>
#include <sstream>

namespace yavtest {

std::string envOr(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? otherwise : value;
}

std::vector<std::uint64_t> seedsFrom(const std::string& text, int count) {
  std::vector<std::uint64_t> seeds;
  if (text == "random") {
    std::random_device device;
    for (int i = 0; i < count; ++i) seeds.push_back((std::uint64_t{device()} << 32) | device());
    return seeds;
  }
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) seeds.push_back(std::stoull(item));
  return seeds;
}

}  // namespace yavtest
