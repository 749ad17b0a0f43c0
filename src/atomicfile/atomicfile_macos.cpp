#include "atomicfile/platform.hpp"

namespace yav::atomicfile::detail {

// macOS has no call that starts writing a part of a file out without waiting
// for it; the flush at close does all of it.
void startFlush(FileHandle, std::uint64_t, std::uint64_t) {}

}  // namespace yav::atomicfile::detail
