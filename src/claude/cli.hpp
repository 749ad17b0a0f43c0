// Claude Code's own command-line program, and whether Claude Code runs.
#pragma once

#include <string>
#include <vector>

#include "base/context.hpp"
#include "base/error.hpp"

namespace yav::claude {

// "'claude' not found in PATH; install the Claude Code CLI first"
extern const Error ErrCLINotFound;

// A run of claude that failed: "'claude <args>' failed: <cause>".
struct CommandError : ErrorValue {
  std::vector<std::string> args;
  Error err;
  CommandError(std::vector<std::string> args, Error err)
      : args(std::move(args)), err(std::move(err)) {}
  std::string message() const override;
  Error cause() const override { return err; }
};

bool isValidEmail(const std::string& text);
bool isCLIInstalled();
// `claude auth login` and `claude auth logout`, run as the person's own.
// The login is written into the claude folder `folder` (CLAUDE_CONFIG_DIR),
// never into the live files.
Error authLogin(const Context& ctx, const std::string& email, const std::string& folder);
Error authLogout(const Context& ctx);
// Whether Claude Code runs on the login files of the claude folder `folder`.
bool isRunning(const Context& ctx, const std::string& folder);

}  // namespace yav::claude
