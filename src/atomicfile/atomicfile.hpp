#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace yav::atomicfile {

// Writes data to "<path>.yav.tmp" (created or truncated, with mode), flushes
// it to stable storage, then renames it over path. A failed write leaves the
// temporary file; a failed rename deletes it. No folder is created.
Error Write(const std::string& path, std::string_view data, unsigned mode);

}  // namespace yav::atomicfile
