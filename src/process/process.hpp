// Child processes: finding a program on PATH and running it. Every program
// yav starts is started here, through run(). The platform layers live in
// process_posix.cpp and process_windows.cpp; the pure pieces both layers
// (and the tests) share are in process.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"

namespace yav::process {

// The cause of a run that the cancelled context ended: "interrupted".
extern const Error ErrInterrupted;
// The cause of a run that its time limit ended: "did not end in time".
extern const Error ErrTimedOut;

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

// A change to the environment a child gets: name set to value, or removed.
struct EnvChange {
  std::string name;
  std::string value;
  bool remove = false;
};

// What a child reads on its standard input: ours, nothing (the null
// device), or the text of the launch, after which its input ends.
enum class Input { Inherit, Null, Text };

// Where a child's standard output or error goes: to ours, nowhere, or into
// the outcome.
enum class Output { Inherit, Null, Collect };

// How a child stands to yav.
enum class Role {
  // A program yav uses and waits for. When the launch's context is cancelled,
  // the child is ended (SIGTERM, then SIGKILL after a grace time; on
  // Windows TerminateProcess) and the run gives ErrInterrupted.
  Helper,
  // The person's own program, run in yav's place on our console: Ctrl+C is
  // the child's alone, and a request to end yav (SIGTERM, SIGHUP; a closed
  // console) is passed on to the child, so that yav is still there when the
  // child ends. It is waited for; the context plays no part.
  HandedOver,
  // A program left to run on its own: not waited for, given the null device
  // for all three streams whatever the launch says (an inherited pipe of ours
  // would keep whoever reads our output waiting), in a session or process
  // group of its own so that the terminal's signals pass it by, and on
  // Windows without a window, outside our job where the job allows it, and
  // in the system folder, so that it never holds a folder it is to delete.
  Detached,
};

// One program to start, and how.
struct Launch {
  std::string program = {};            // a full path
  std::vector<std::string> args = {};  // without the program name
  Input in = Input::Inherit;
  std::string input = {};  // what the child reads, with Input::Text
  Output out = Output::Inherit;
  Output err = Output::Inherit;
  std::vector<EnvChange> env = {};  // our environment, changed so
  // Files (POSIX file descriptors, or Windows handles) the child gets as
  // well and may give on to its own children. A child never gets any other
  // file of ours: where the system cannot be made to promise that, the run
  // fails rather than start it.
  std::vector<std::intptr_t> inherit = {};
  Role role = Role::Helper;
  const Context* ctx = nullptr;  // a Helper's cancellation; none when null
  // How long a Helper may take, zero for as long as it likes: past it the
  // child is ended as on a cancel, and the run gives ErrTimedOut.
  std::chrono::milliseconds limit{0};
  // Windows only: the whole command line as given, instead of one built
  // from program and args, for cmd.exe's own syntax. Never built from
  // outside input.
  std::string windowsCommandLine = {};
};

// How a child ended, and what it wrote where the launch collected it.
struct Outcome {
  // As a shell reports it: the exit code, or for a POSIX child ended by a
  // signal 128 plus the signal's number.
  int status = 0;
  // None for exit status 0; else an ExitError, or for a POSIX child ended
  // by a signal the signal's name ("signal: killed").
  Error failure;
  std::string out;
  std::string err;
};

// Runs the launch's program and, unless it is Detached, waits for it. The error is
// a failure to start it or to wait for it, ErrInterrupted or ErrTimedOut;
// how the child itself ended is the outcome's.
Result<Outcome> run(const Launch& launch);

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
