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

// Whether yav edits a value of this type: REG_SZ and REG_EXPAND_SZ only. A
// value of another type (REG_MULTI_SZ, REG_BINARY, ...) was put there by hand
// or by some tool for reasons of its own, and rewriting it as text would
// lose what it holds.
inline bool editableType(std::uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The value's text and its type. The type is kept when the text is written
// back, because a REG_SZ value holding no %VARIABLE% references must not
// start expanding them, nor the other way.
struct UserPath {
  std::string text;
  std::uint32_t type = 0;
};

// Opens (never creates) HKCU\Environment with the given access rights.
yav::Result<HKEY> openEnvironmentKey(std::uint32_t access);

// A missing value reads as the empty text of type REG_EXPAND_SZ; a value of
// a type that is not edited gives its type and no text.
yav::Result<UserPath> readUserPath();

// A value type's name as regedit shows it ("REG_MULTI_SZ").
std::string typeName(std::uint32_t type);

// Writes the value and, on success, tells running programs about it.
Error writeUserPath(const std::string& text, std::uint32_t type);

// Sends WM_SETTINGCHANGE "Environment" to every top-level window, so that the
// shell gives new terminals the new value. Its outcome is ignored.
void broadcastEnvironmentChange();

}  // namespace yav::install

#endif
