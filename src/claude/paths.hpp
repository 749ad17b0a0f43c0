#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::claude {

// Where Claude Code keeps its login.
struct Paths {
  std::string Credentials;
  std::string Config;
};

// <CLAUDE_CONFIG_DIR>/.credentials.json and <CLAUDE_CONFIG_DIR>/.claude.json
// when that variable is set, else <home>/.claude/.credentials.json and
// <home>/.claude.json.
Result<Paths> DefaultPaths();

}  // namespace yav::claude
