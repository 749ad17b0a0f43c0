#include "cli/app.hpp"
// STUB: to be replaced.
namespace yav::cli {
void App::printProfiles(const std::vector<profile::Profile>&, bool) {}
std::string App::activeUUID() const { return {}; }
}
