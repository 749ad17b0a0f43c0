#include "base/context.hpp"
// STUB: to be replaced.
namespace yav {
InterruptGuard::InterruptGuard(const Context&) {}
InterruptGuard::~InterruptGuard() {}
}
