#include "claude/cli.hpp"

#include <string_view>

#include "base/text.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude {

const Error ErrCLINotFound =
    newError("'claude' not found in PATH; install the Claude Code CLI first");

std::string CommandError::message() const {
  return "'claude " + text::join(args, " ") + "' failed: " + err.message();
}

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLocalChar(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' ||
         c == '-';
}

bool isDomainChar(char c) {
  return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '-';
}

Error run(const Context& ctx, std::vector<std::string> args,
          std::vector<yav::process::EnvChange> env = {}) {
  auto [path, lookupErr] = yav::process::findProgram("claude");
  if (lookupErr) return ErrCLINotFound;
  // Nothing is started for a run that is already cancelled.
  if (ctx.cancelled())
    return makeError<CommandError>(std::move(args), yav::process::ErrInterrupted);
  yav::process::Launch launch{.program = path, .args = args, .env = std::move(env), .ctx = &ctx};
  auto [outcome, err] = yav::process::run(launch);
  if (Error cause = err ? err : outcome.failure) {
    return makeError<CommandError>(std::move(args), std::move(cause));
  }
  return {};
}

}  // namespace

bool isValidEmail(const std::string& text) {
  // The domain is [A-Za-z0-9.-]+ then "." then two or more letters to the
  // end. A letters-only tail holds no dot, so only the last dot can be the
  // split, and at least one character must stand before it.
  std::size_t at = text.find('@');
  if (at == std::string::npos || at == 0) return false;
  std::string_view local(text.data(), at);
  std::string_view domain = std::string_view(text).substr(at + 1);
  for (char c : local) {
    if (!isLocalChar(c)) return false;
  }
  for (char c : domain) {
    if (!isDomainChar(c)) return false;
  }
  std::size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view tld = domain.substr(dot + 1);
  if (tld.size() < 2) return false;
  for (char c : tld) {
    if (!isAsciiLetter(c)) return false;
  }
  return true;
}

bool isCLIInstalled() {
  return !yav::process::findProgram("claude").err;
}

Error authLogin(const Context& ctx, const std::string& email, const std::string& folder) {
  // The secure storage variable would lead the login to the live tokens.
  std::vector<yav::process::EnvChange> env = {{"CLAUDE_CONFIG_DIR", folder},
                                              {"CLAUDE_SECURESTORAGE_CONFIG_DIR", "", true}};
  if (email.empty()) return run(ctx, {"auth", "login"}, std::move(env));
  if (!isValidEmail(email)) return newError("invalid email " + text::quote(email));
  return run(ctx, {"auth", "login", "--email", email}, std::move(env));
}

Error authLogout(const Context& ctx) {
  return run(ctx, {"auth", "logout"});
}

bool isRunning(const Context& ctx, const std::string& folder) {
  if (ctx.cancelled()) return false;
  return process::claudeRunning(ctx, folder);
}

}  // namespace yav::claude
