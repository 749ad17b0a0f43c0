#include "install/install.hpp"

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"

namespace yav::install {

yav::Result<std::string> installDir() {
  return defaultDir();
}

bool isInstalled() {
  auto [exe, err] = currentExe();
  if (err) return false;
  auto [dir, dirErr] = installDir();
  if (dirErr) return false;
  return samePath(exe, fs::join({dir, exeName()}));
}

yav::Result<Installed> install() {
  auto [exe, err] = currentExe();
  if (err) return {{}, err};
  auto [dir, dirErr] = installDir();
  if (dirErr) return {{}, dirErr};
  if (Error e = fs::mkdirAll(dir, 0750)) return {{}, e};

  std::string target = fs::join({dir, exeName()});
  // The installed copy reinstalling itself only needs its search-path entry
  // back; copying a file onto itself would gain nothing.
  if (!samePath(exe, target)) {
    if (Error e = copyExe(exe, target)) return {{}, e};
  }

  auto [added, pathErr] = addToUserPath(dir);
  if (pathErr) return {{}, pathErr};
  bool on = added.changed || onPath(dir);
  Installed result{dir, target, added.changed, on, added.typeLeftAlone};
  result.pathTooLong = added.tooLong;
  return {result, {}};
}

Error uninstall() {
  auto [dir, err] = installDir();
  if (err) return err;
  bool running = isInstalled();
  // Refused before the search path is edited, so a refusal leaves the
  // installation whole rather than half removed.
  if (Error e = checkRemovable(dir, running)) return e;
  if (Error e = removeFromUserPath(dir)) return e;
  return removeInstalled(dir, running);
}

Error copyExe(const std::string& source, const std::string& target) {
  auto [bytes, err] = fs::readFile(source);
  if (err) return err;

  // A running program's file cannot be overwritten on Windows, but it can be
  // renamed; moving the previous copy aside lets an update replace a copy
  // that is still running.
  std::string old = target + ".old";
  (void)fs::removeFile(old);
  // A copy set aside earlier that is still running cannot be replaced: a
  // run that has not ended in two seconds is no hold to wait out.
  Error moved;
  {
    fs::Impatient now;
    moved = fs::rename(target, old);
  }
  if (moved && !isNotExist(moved)) {
    if (fs::exists(old)) return makeError<OlderRunningError>(old, moved);
    return moved;
  }

  if (Error e = atomicfile::write(target, bytes, 0755)) return e;
  // Still in use when the previous copy runs; the next installation clears it.
  (void)fs::removeFile(old);
  return {};
}

}  // namespace yav::install
