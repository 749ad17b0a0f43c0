#include "config/config.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::config {
Result<Config> Load(const std::string&) { return {{}, {}}; }
Error Save(const std::string&, const Config&) { return notYet("config::Save"); }
}
