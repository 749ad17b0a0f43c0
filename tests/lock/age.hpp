// Backdating a folder's modification time, as a lock left by a dead holder.
#pragma once

#include <string>

namespace yavtest {

// Sets the folder's modification time to seconds ago (negative: ahead).
void ageFolder(const std::string& path, int seconds);

}  // namespace yavtest
