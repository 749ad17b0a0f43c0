// More file helpers for tests.
#pragma once

#include <string>

namespace yavtest {

// Deletes a file or a folder with everything in it; a missing one is fine.
void removeAll(const std::string& path);

}  // namespace yavtest
