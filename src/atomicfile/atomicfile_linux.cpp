#include <fcntl.h>

#include "atomicfile/platform.hpp"

namespace yav::atomicfile::detail {

void startFlush(FileHandle h, std::uint64_t offset, std::uint64_t length) {
  // Only starts the writing out: the flush at close still waits for all of it.
  (void)::sync_file_range(static_cast<int>(h), static_cast<off_t>(offset),
                          static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

}  // namespace yav::atomicfile::detail
