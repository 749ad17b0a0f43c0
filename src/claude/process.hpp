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

// A running Claude Code process as far as yav may look at it: its
// environment (NAME=value each; empty when it could not be read, as for
// another user's process) and its working folder ("" when unknown).
struct Seen {
  std::vector<std::string> env;
  std::string cwd;
};

// Every Claude Code process that runs now, yav's own process aside. Each
// system's layer enumerates them and reads what it can of each; where it
// can read nothing, there are none. On Windows only claude.exe counts.
std::vector<Seen> claudeProcesses(const Context& ctx);

// The Linux layer's look, over a folder laid out like /proc: a numbered
// folder per process with its comm, cmdline and environ files and its cwd
// link. The process self is never counted. Only the Linux build defines it.
std::vector<Seen> scanProcesses(const Context& ctx, const std::string& procRoot, long self);

// Whether one of the processes uses the claude folder `folder`, by
// usesFolder.
bool anyUses(const std::vector<Seen>& seen, const std::string& folder);

// Whether one of the processes was started for the claude folder `folder`:
// its CLAUDE_CONFIG_DIR (read from its working folder when relative) is
// that folder, by identity. Stricter than usesFolder: a process that names
// no CLAUDE_CONFIG_DIR, or whose environment could not be read, does not
// count. How a session's Claude Code is known however it was started,
// without ever counting a Claude Code of the person's own.
bool anyStartedFor(const std::vector<Seen>& seen, const std::string& folder);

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
