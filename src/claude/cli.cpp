#include "claude/cli.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::claude {
const Error ErrCLINotFound = newError("'claude' not found in PATH; install the Claude Code CLI first");
std::string CommandError::message() const { return "'claude' failed: " + Err.message(); }
bool IsValidEmail(const std::string&) { return false; }
bool IsCLIInstalled() { return false; }
Error Login(const Context&, const std::string&) { return notYet("Login"); }
Error Logout(const Context&) { return notYet("Logout"); }
bool IsRunning(const Context&) { return false; }
}
