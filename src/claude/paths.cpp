#include "claude/paths.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::claude {
Result<Paths> DefaultPaths() { return {{}, notYet("DefaultPaths")}; }
}
