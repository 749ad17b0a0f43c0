// Temporary: marks a piece that is not written yet.
#pragma once
#include "base/error.hpp"
namespace yav {
inline Error notYet(const char* what) { return newError(std::string("not implemented yet: ") + what); }
}
