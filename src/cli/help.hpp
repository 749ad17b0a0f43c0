// Pieces of the help screens, kept apart from App so that the column rules
// can be checked on their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/app.hpp"

namespace yav::cli {

// A left text (a label or an example line) and its description, which may be empty.
using HelpPair = std::pair<std::string, std::string>;

struct HelpSection {
  std::string title;
  std::vector<HelpPair> pairs;
};

// The greatest number of code points among the left texts; 0 for none.
std::size_t labelWidth(const std::vector<HelpPair>& pairs);

// The heading line, bold when the app has colour.
void section(const App& app, std::string_view title);

// One line per pair, right texts starting at a shared column, then an empty line.
void printPairs(const App& app, const std::vector<HelpPair>& pairs, std::size_t width);

// "name, alias <arg>" as the general help lists a command.
std::string commandLabel(const App& app, const Command& cmd);

}  // namespace yav::cli
