// The platform parts of the atomic write.
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace yav::atomicfile::detail {

// Creates or truncates path with exactly mode, writes data and flushes it to
// stable storage. On failure the file is left as it is.
Error writeSynced(const std::string& path, std::string_view data, unsigned mode);

// Makes a rename inside folder durable where the platform needs that to be
// asked for; failures are ignored, the rename itself has happened.
void syncDir(const std::string& folder);

}  // namespace yav::atomicfile::detail
