// The installer on Linux and macOS: the program goes to ~/.local/bin, the
// per-user folder that desktop distributions already put on the search path.
// A user's search path lives in shell start-up files, which are theirs to
// edit, so installing only reports whether the folder is on it. Where the
// running program is, the two systems tell differently (install_linux.cpp,
// install_macos.cpp).

#include "base/env.hpp"
#include "base/fs.hpp"
#include "install/install.hpp"

namespace yav::install {

yav::Result<std::string> defaultDir() {
  auto [home, err] = env::homeDir();
  if (err) return {{}, err};
  return {fs::join({home, ".local", "bin"}), {}};
}

bool samePath(const std::string& a, const std::string& b) {
  return fs::clean(a) == fs::clean(b);
}

std::string exeName() {
  return "yav";
}

Error checkRemovable(const std::string&, bool) {
  return {};
}

Error removeInstalled(const std::string& dir, bool) {
  // The folder holds the user's other programs, so only our own files go. A
  // running program may delete its own file here, so there is nothing to
  // delay.
  std::string exe = fs::join({dir, exeName()});
  Error first;
  for (const std::string& path : {exe, exe + ".old"}) {
    Error e = fs::removeFile(path);
    if (e && !isNotExist(e) && !first) first = e;
  }
  return first;
}

yav::Result<PathAddition> addToUserPath(const std::string&) {
  return {{}, {}};
}

Error removeFromUserPath(const std::string&) {
  return {};
}

bool onPath(const std::string& dir) {
  for (const std::string& entry : env::searchPath()) {
    // An empty entry means the current folder, which is not where we install.
    if (!entry.empty() && samePath(entry, dir)) return true;
  }
  return false;
}

}  // namespace yav::install
