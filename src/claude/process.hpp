// Telling whether Claude Code runs: recognising its processes and the claude
// folder they use. Starting programs is the process module's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"

namespace yav::claude::process {

// Whether a Claude Code process runs on the login files of the claude
// folder `folder` (~/.claude or a CLAUDE_CONFIG_DIR). Where the system lets
// yav read a process's environment (Linux, macOS) only those count; on
// Windows every Claude Code does. Every failure answers false.
bool claudeRunning(const Context& ctx, const std::string& folder);

// The Linux layer's check, over a folder laid out like /proc: a numbered
// folder per process with its comm, cmdline and environ files and its cwd
// link. The process self is never counted. Only the Linux build defines it.
bool scanProcesses(const Context& ctx, const std::string& procRoot, long self,
                   const std::string& folder);

// Whether a process with this environment (NAME=value each) and working
// folder uses the claude folder `folder`: its CLAUDE_CONFIG_DIR (read from
// cwd when relative), else its HOME's .claude, is that folder. A process
// whose environment names neither counts, since Claude Code then asks the
// user database, and one whose environment could not be read at all (empty:
// another user's) does not.
bool usesFolder(const std::vector<std::string>& vars, std::string_view cwd,
                const std::string& folder);

// --- Pure helpers, portable so that both builds test them. ---

// Whether a process with this short name (Linux comm) and argument vector is
// Claude Code: named claude itself, or a node running Claude Code's script.
bool looksLikeClaude(std::string_view comm, const std::vector<std::string>& argv);

// The argument vector in what macOS gives for a process (sysctl
// KERN_PROCARGS2): the argument count as a native int, the program's path,
// NULs up to a boundary, the arguments each ended by a NUL, then the
// environment. What is cut off is missing; empty when no argument is left.
std::vector<std::string> procArgs(std::string_view raw);

// The environment in the same text: the strings after the arguments, up to
// the first empty one.
std::vector<std::string> procEnv(std::string_view raw);

}  // namespace yav::claude::process
