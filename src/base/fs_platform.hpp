// The platform primitives that the portable part of fs builds on.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::fs::detail {

// Makes one folder whose parent exists.
Error mkdirOne(const std::string& path, unsigned mode);

}  // namespace yav::fs::detail
