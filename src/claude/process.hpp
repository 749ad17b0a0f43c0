// Child processes for the claude module: finding a program on PATH, running
// it on our console tied to the run's context, and telling whether Claude
// Code runs. The platform layers live in process_posix.cpp and
// process_windows.cpp; the pure pieces both layers (and the tests) share are
// in process.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"

namespace yav::claude::process {

// The cause of a run that the cancelled context ended: "interrupted".
extern const Error ErrInterrupted;

// A child that ended with a non-zero exit status: "exit status N".
struct ExitError : ErrorValue {
  unsigned long code;
  explicit ExitError(unsigned long code_) : code(code_) {}
  std::string message() const override { return "exit status " + std::to_string(code); }
};

// The full path of the program called name, searched in the folders of PATH
// in order (on Windows with each extension of PATHEXT). Empty and relative
// entries of PATH are skipped, so nothing is ever taken from the current
// folder. A miss is a PathError with notExist set.
Result<std::string> findProgram(const std::string& name);

// Runs the program at path with args (without the program name) on our
// console, with our standard streams, environment and working folder, and
// waits for it. None when it ended with exit status 0; otherwise the reason:
// the start failure, an ExitError, or ErrInterrupted when ctx was cancelled
// and the child had to be ended.
Error runAttached(const Context& ctx, const std::string& path,
                  const std::vector<std::string>& args);

// A change to the environment a child gets: name set to value, or removed.
struct EnvChange {
  std::string name;
  std::string value;
  bool remove = false;
};

// Runs the program at path with args as the person's own program, on our
// console, with our standard streams and working folder, and our
// environment changed as given; waits for it. Ctrl+C is the child's alone,
// and a request to end yav (SIGTERM, SIGHUP; a closed console) is passed on
// to the child, so that yav is still there when the child ends. Gives the
// child's exit status; a POSIX child ended by a signal gives 128 plus the
// signal's number, as shells do. The child also gets the files or handles
// in inherit (file descriptors, or Windows handles), and gives them on to
// its own children as they see fit; no other of ours.
Result<int> runHandedOver(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<EnvChange>& env,
                          const std::vector<std::intptr_t>& inherit = {});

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

// One argument quoted for the C runtime's command-line parser (the rules of
// CommandLineToArgvW), so that the child sees exactly arg.
std::string quoteWindowsArg(std::string_view arg);

// The command line for program (a full path) and args: the program quoted
// as the first element, then each argument quoted.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

// Whether path names a batch file (.cmd or .bat, in any case), which Windows
// can only run through cmd.exe.
bool isBatchFile(std::string_view path);

// cmd.exe re-parses a batch file's command line and expands, escapes and
// redirects on its own characters, which no quoting reliably prevents. An
// error naming the first argument (or the script path) that holds such a
// character; none when every piece is safe to hand over.
Error checkBatchArgs(std::string_view script, const std::vector<std::string>& args);

// The command line that has cmd.exe (at cmdExe) run script with args:
// AutoRun off, delayed expansion off, and the script's own line in one pair
// of quotes that /s strips again. Only for pieces checkBatchArgs accepts.
std::string batchCommandLine(std::string_view cmdExe, std::string_view script,
                             const std::vector<std::string>& args);

}  // namespace yav::claude::process
