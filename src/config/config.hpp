// The settings file: the saved language choice.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::config {

struct Config {
  std::string language;  // "en", "vi", or "" to follow the system
};

Result<Config> load(const std::string& path);
Error save(const std::string& path, const Config& cfg);

}  // namespace yav::config
