// A search-path list as the registry holds it: folders separated by ";".
// Entries are kept exactly as the user wrote them (blanks, quotes and
// %VARIABLE% references included) so that rewriting the list never changes
// an entry we did not mean to touch.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yav::install {

// The non-empty entries, in order.
std::vector<std::string> splitPath(std::string_view list);

// Whether two entries name the same folder: trailing '\\' and '/' do not
// count, and letter case does not count (simple case folding).
bool samePathEntry(std::string_view a, std::string_view b);

// An entry with its %VARIABLE% references replaced by their values, as the
// system reads it; unchanged where there is nothing to expand.
using Expand = std::function<std::string(std::string_view entry)>;

struct PathEdit {
  std::string text;
  bool changed = false;
};

// Appends dir unless an entry already names it, as written or (given
// expand) once expanded; the input comes back unchanged when nothing is
// added.
PathEdit addPathEntry(std::string_view list, std::string_view dir, const Expand& expand = {});

// Drops every entry that names dir, as written or once expanded; the input
// comes back unchanged when none does.
PathEdit removePathEntry(std::string_view list, std::string_view dir, const Expand& expand = {});

}  // namespace yav::install
