#include "claude/backend.hpp"

namespace yav::claude::detail {

// Claude Code on Windows keeps its tokens in the credentials file, or in the
// Credential Manager (see credmanOn), never the Keychain.
std::string keychainProgram() {
  return {};
}

std::string keychainAccount() {
  return {};
}

// Seen: Claude Code files its item under this name whatever the user's is.
std::string credmanAccount() {
  return "claude-code-user";
}

}  // namespace yav::claude::detail
