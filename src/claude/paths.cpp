#include "claude/paths.hpp"

#include "base/env.hpp"
#include "base/fs.hpp"

namespace yav::claude {

Result<Paths> DefaultPaths() {
  // Claude Code moves both files into this folder when the variable is set,
  // the config file included, so we must follow it to touch the live login.
  std::string dir = env::get("CLAUDE_CONFIG_DIR");
  if (!dir.empty()) {
    return {{fs::join({dir, ".credentials.json"}), fs::join({dir, ".claude.json"})}, {}};
  }
  auto [home, err] = env::homeDir();
  if (err) return {{}, err};
  // Without the variable the config file sits beside the folder, not in it.
  return {{fs::join({home, ".claude", ".credentials.json"}), fs::join({home, ".claude.json"})}, {}};
}

}  // namespace yav::claude
