// Where this system's Claude Code keeps its tokens: the platform layers
// backend_linux.cpp, backend_macos.cpp and backend_windows.cpp.
#pragma once

#include <string>

namespace yav::claude::detail {

// The `security` program when the Keychain holds the tokens, else "".
std::string keychainProgram();

// The user's login name as Claude Code finds it for its Keychain item, ""
// when there is none (keychainAccount makes the account of it).
std::string keychainAccount();

// The user name Claude Code files its Credential Manager item under, where
// this system has one; "" elsewhere.
std::string credmanAccount();

}  // namespace yav::claude::detail
