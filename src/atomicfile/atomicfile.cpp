#include "atomicfile/atomicfile.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::atomicfile {
Error Write(const std::string&, std::string_view, unsigned) { return notYet("atomicfile::Write"); }
}
