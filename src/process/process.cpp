#include "process/process.hpp"

#include <cstring>

#include "base/text.hpp"

namespace yav::process {

const Error ErrInterrupted = newError("interrupted");
const Error ErrTimedOut = newError("did not end in time");

namespace {

// Characters that cmd.exe gives a meaning to even inside the line we build:
// expansion (% and, with delayed expansion, !), escapes (^), command
// chaining and redirection (& | < >), grouping (( )), quoting (") and line
// ends, which would start a new command.
constexpr std::string_view kBatchSpecial = std::string_view("%^&|<>\"!()\r\n\0", 13);

std::string describeChar(char c) {
  switch (c) {
    case '\r':
      return "carriage return";
    case '\n':
      return "line feed";
    case '\0':
      return "NUL character";
    default:
      return std::string("'") + c + "'";
  }
}

}  // namespace

std::string quoteWindowsArg(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  bool needsEscape = arg.find_first_of("\"\\") != std::string_view::npos;
  bool hasBlank = arg.find_first_of(" \t") != std::string_view::npos;
  if (!needsEscape && !hasBlank) return std::string(arg);

  std::string out;
  if (hasBlank) out.push_back('"');
  // Backslashes are literal unless a quote follows them; then each one must
  // be doubled, and the quote itself escaped.
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else {
      if (c == '"') out.append(slashes + 1, '\\');
      slashes = 0;
    }
    out.push_back(c);
  }
  if (hasBlank) {
    // The closing quote must not be escaped by a trailing run of backslashes.
    out.append(slashes, '\\');
    out.push_back('"');
  }
  return out;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  // The first element is read up to the next quote without backslash rules,
  // and a path holds no quotes, so plain quotes are exact.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& a : args) {
    line.push_back(' ');
    line += quoteWindowsArg(a);
  }
  return line;
}

bool isBatchFile(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string ext = text::toLower(path.substr(path.size() - 4));
  return ext == ".cmd" || ext == ".bat";
}

Error checkBatchArgs(std::string_view script, const std::vector<std::string>& args) {
  // Within the quotes around the script path only expansion and line ends
  // still act.
  std::size_t bad = script.find_first_of(std::string_view("%\"\r\n\0", 5));
  if (bad != std::string_view::npos) {
    return newError("cmd.exe would interpret the " + describeChar(script[bad]) + " in the path " +
                    std::string(script) + "; refusing to run it");
  }
  for (const std::string& a : args) {
    bad = a.find_first_of(kBatchSpecial);
    if (bad != std::string::npos) {
      return newError("cmd.exe would interpret the " + describeChar(a[bad]) + " in the argument " +
                      text::quote(a) + "; refusing to run " + std::string(script));
    }
  }
  return {};
}

std::string batchCommandLine(std::string_view cmdExe, std::string_view script,
                             const std::vector<std::string>& args) {
  // /s makes cmd.exe strip exactly the first and the last quote of what
  // follows /c, whatever the line holds, instead of guessing.
  std::string line =
      "\"" + std::string(cmdExe) + "\" /d /e:ON /v:OFF /s /c \"\"" + std::string(script) + "\"";
  for (const std::string& a : args) {
    line.push_back(' ');
    line += quoteWindowsArg(a);
  }
  line.push_back('"');
  return line;
}

}  // namespace yav::process
