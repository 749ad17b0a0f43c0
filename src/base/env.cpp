#include "base/env.hpp"
#include <cstdlib>
// STUB: to be replaced.
namespace yav::env {
std::string get(const std::string& name) { const char* v = std::getenv(name.c_str()); return v ? v : ""; }
Result<std::string> homeDir() { auto h = get("HOME"); if (h.empty()) return {{}, newError("$HOME is not defined")}; return {h, {}}; }
}
