#include <pwd.h>
#include <unistd.h>

#include "base/env.hpp"
#include "claude/backend.hpp"

namespace yav::claude::detail {

// The system's own program, never one found on PATH: it is handed the tokens.
std::string keychainProgram() {
  return "/usr/bin/security";
}

// As Claude Code finds it: $USER, else the user database's name.
std::string keychainAccount() {
  std::string user = env::get("USER");
  if (!user.empty()) return user;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr) {
    return pw->pw_name;
  }
  return {};
}

std::string credmanAccount() {
  return {};
}

}  // namespace yav::claude::detail
