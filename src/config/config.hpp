// The settings file: the saved language choice.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::config {

struct Config {
  std::string Language;  // "en", "vi", or "" to follow the system
};

Result<Config> Load(const std::string& path);
Error Save(const std::string& path, const Config& cfg);

}  // namespace yav::config
