// The process environment, in UTF-8.
#pragma once

#include <optional>
#include <string>

#include "base/error.hpp"

namespace yav::env {

// The value of a variable, the empty text when unset. On Windows names are
// not case-sensitive.
std::string get(const std::string& name);

// The value of a variable, nullopt when unset: for the few variables whose
// meaning differs between set to the empty text and not set at all.
std::optional<std::string> lookup(const std::string& name);

// The user's home folder: USERPROFILE on Windows, HOME elsewhere. An empty
// value is the error "%userprofile% is not defined" or "$HOME is not defined".
Result<std::string> homeDir();

}  // namespace yav::env
