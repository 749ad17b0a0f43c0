// The user's search path in the registry: the value "Path" under
// HKEY_CURRENT_USER\Environment. Only the installer uses it; the declarations
// are here so that tests can reach the real registry.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace yav::install {

// The value's text and its type, REG_SZ or REG_EXPAND_SZ. The type is kept
// when the text is written back, because a REG_SZ value holding no
// %VARIABLE% references must not start expanding them, nor the other way.
struct UserPath {
  std::string text;
  std::uint32_t type = 0;
};

// Opens (never creates) HKCU\Environment with the given access rights.
yav::Result<HKEY> openEnvironmentKey(std::uint32_t access);

// A missing value reads as the empty text of type REG_EXPAND_SZ; a value of
// another type is read as text and counted as REG_EXPAND_SZ.
yav::Result<UserPath> readUserPath();

// Writes the value and, on success, tells running programs about it.
Error writeUserPath(const std::string& text, std::uint32_t type);

// Sends WM_SETTINGCHANGE "Environment" to every top-level window, so that the
// shell gives new terminals the new value. Its outcome is ignored.
void broadcastEnvironmentChange();

}  // namespace yav::install

#endif
