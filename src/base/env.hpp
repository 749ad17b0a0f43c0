// The process environment, in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace yav::env {

// The value of a variable, the empty text when unset. On Windows names are
// not case-sensitive.
std::string get(const std::string& name);

// The value of a variable, nullopt when unset: for the few variables whose
// meaning differs between set to the empty text and not set at all.
std::optional<std::string> lookup(const std::string& name);

// The entries of a list-valued variable such as PATH or PATHEXT as the
// system reads them: split at ':' (POSIX) or at ';' outside double quotes,
// which are dropped (Windows). Empty entries are kept; what they mean is the
// caller's to decide.
std::vector<std::string> splitList(std::string_view value);

// The search path's entries: splitList of PATH.
std::vector<std::string> searchPath();

// The user's home folder: USERPROFILE on Windows, HOME elsewhere. An empty
// value is the error "%userprofile% is not defined" or "$HOME is not defined".
Result<std::string> homeDir();

}  // namespace yav::env
