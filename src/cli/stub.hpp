// Temporary: handlers that are not written yet.
#pragma once
#include "base/text.hpp"
namespace yav::cli {
inline Error notImplemented(const char* name) { return newError(text::format("command %q is not implemented", {name})); }
}
