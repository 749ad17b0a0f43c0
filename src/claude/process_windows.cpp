#include "base/text.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude::process {

// Another process's environment is out of reach here without reading its
// memory, so every Claude Code counts, whatever folder it uses.
bool claudeRunning(const Context& ctx, const std::string&) {
  auto [path, lookupErr] = yav::process::findProgram("tasklist");
  if (lookupErr) return false;
  auto [out, err] =
      yav::process::runCollect(ctx, path, {"/FI", "IMAGENAME eq claude.exe", "/FO", "CSV", "/NH"});
  if (err) return false;
  return text::toLower(out).find("claude.exe") != std::string::npos;
}

}  // namespace yav::claude::process
