#include "base/text.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude::process {

// Another process's environment is out of reach here without reading its
// memory, so every Claude Code counts, whatever folder it uses.
bool claudeRunning(const Context& ctx, const std::string&) {
  auto [path, lookupErr] = yav::process::findProgram("tasklist");
  if (lookupErr) return false;
  namespace proc = yav::process;
  auto [outcome, err] = proc::run({.program = path,
                                   .args = {"/FI", "IMAGENAME eq claude.exe", "/FO", "CSV", "/NH"},
                                   .in = proc::Input::Null,
                                   .out = proc::Output::Collect,
                                   .err = proc::Output::Null,
                                   .ctx = &ctx});
  if (err || outcome.failure) return false;
  return text::toLower(outcome.out).find("claude.exe") != std::string::npos;
}

}  // namespace yav::claude::process
