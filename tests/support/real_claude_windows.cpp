#include "base/fs.hpp"
#include "session/platform.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace yavtest {

// No script between yav and Claude Code here: under Wine, a program that
// cmd.exe starts without a console writes into nothing, so a batch file
// would swallow all that Claude Code prints. The program is linked in
// instead (a hard link where the volume allows, since it is 300 MB), with
// whatever library that Wine lacks scripts/wine-test.sh put beside it.
bool writeRealClaudeWrapper(const std::string& real, const std::string& bin) {
  makeDirs(bin);
  namespace detail = yav::session::detail;
  if (detail::shareSetting(real, realClaudeWrapper(bin), false).err) return false;
  const std::string dll = yav::fs::join({yav::fs::dir(real), "bcryptprimitives.dll"});
  if (!fileExists(dll)) return true;
  return !detail::shareSetting(dll, yav::fs::join({bin, "bcryptprimitives.dll"}), false).err;
}

std::string realClaudeWrapper(const std::string& bin) {
  return bin + "\\claude.exe";
}

bool setMode(const std::string&, unsigned) {
  return true;
}

}  // namespace yavtest
