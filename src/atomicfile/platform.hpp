// The platform parts of the atomic write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace yav::atomicfile::detail {

// An open file: a descriptor or a HANDLE.
using FileHandle = std::intptr_t;

// Creates or truncates path with exactly mode, open for writing.
Result<FileHandle> create(const std::string& path, unsigned mode);

// Writes all of data at the end of what was written so far.
Error write(FileHandle h, const std::string& path, std::string_view data);

// Starts putting length bytes from offset of what was written on their way
// to the disk, without waiting for them, where the system can: the flush at
// close then has less left to wait for. Only a hint; nothing is promised.
void startFlush(FileHandle h, std::uint64_t offset, std::uint64_t length);

// Flushes what was written to stable storage and closes the file; with
// sync false it only closes it. The file is closed whatever the outcome.
Error close(FileHandle h, const std::string& path, bool sync);

// Where the symbolic link at path leads: its text as a path usable from
// here, a relative text counting from the link's own folder. Empty when path
// is no symbolic link, or nothing (or nothing readable) is there: the write
// then goes to path itself and meets whatever is wrong there.
Result<std::string> linkTarget(const std::string& path);

// The folder that holds path, as the system will find it.
std::string folderOf(const std::string& path);

// Makes a rename inside folder durable where the platform needs that to be
// asked for; failures are ignored, the rename itself has happened.
void syncDir(const std::string& folder);

}  // namespace yav::atomicfile::detail
