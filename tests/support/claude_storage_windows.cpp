#include "support/claude_storage.hpp"

namespace yavtest::detail {

// Claude Code keeps no Keychain here, so nothing asks for these; the
// emulation is built only so that the portable tests link.
std::string userDatabaseName() {
  return {};
}

std::string userDatabaseHome() {
  return {};
}

}  // namespace yavtest::detail
