// Child processes: finding a program on PATH and running it. The platform
// layers live in process_posix.cpp and process_windows.cpp; the pure pieces
// both layers (and the tests) share are in process.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"

namespace yav::process {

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

// Runs path with no input and collects its standard output; its errors go
// nowhere. Only the Windows build defines it.
Result<std::string> runCollect(const Context& ctx, const std::string& path,
                               const std::vector<std::string>& args);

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

}  // namespace yav::process
