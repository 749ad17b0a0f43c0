// The settings file: the saved language choice, and whether the status line
// moves a session to another account when its account runs out.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::config {

// The share of a usage window, in percent, at which automatic rotation
// moves on when no other is set.
inline constexpr int kDefaultAutoAt = 95;

struct Config {
  std::string language;  // "en", "vi", or "" to follow the system
  bool autoRotate = false;
  int autoAt = kDefaultAutoAt;  // 1 to 100
};

Result<Config> load(const std::string& path);
Error save(const std::string& path, const Config& cfg);

}  // namespace yav::config
