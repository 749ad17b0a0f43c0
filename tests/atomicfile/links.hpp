// Symbolic links for the tests of writes through them.
#pragma once

#include <string>

namespace yavtest {

// Makes a symbolic link to a file at `at` holding text. False when the
// system made none: Windows without the right to make links, or Wine, whose
// CreateSymbolicLinkW reports success and makes nothing.
bool makeLink(const std::string& at, const std::string& text);

// The text of the symbolic link at path, as made; "" when no link is there.
std::string linkText(const std::string& path);

}  // namespace yavtest
