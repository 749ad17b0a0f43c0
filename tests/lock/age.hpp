// Backdating a modification time: a lock left by a dead holder, or a file
// last written long before it is read.
#pragma once

#include <string>

namespace yavtest {

// Sets the modification time of the file or folder to seconds ago
// (negative: ahead).
void backdate(const std::string& path, int seconds);

}  // namespace yavtest
