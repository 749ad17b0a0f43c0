// The real Claude Code for tests that run it (POSIX only): the build that
// scripts/claude-code.sh installs and prints, named by YAV_REAL_CLAUDE.
#pragma once

#include <string>

namespace yavtest {

// The path YAV_REAL_CLAUDE holds; "" when it is not set.
std::string realClaude();

// Writes bin/claude, which runs the real Claude Code cut off from the
// network (in a network namespace of its own where the system allows one),
// so that made-up tokens never leave the machine and a token refresh fails
// at once. False when the wrapper cannot be made.
bool writeRealClaudeWrapper(const std::string& real, const std::string& bin);

}  // namespace yavtest
