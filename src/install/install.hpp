// Installing the running program for the current user.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "base/error.hpp"

namespace yav::install {

// What an installation did.
struct Installed {
  Installed() = default;
  // A constructor, not aggregate initialisation, so that a record made
  // from the first four members alone is complete without a warning.
  Installed(std::string dir, std::string exe, bool pathChanged, bool onPath,
            std::string pathTypeLeftAlone = {})
      : dir(std::move(dir)),
        exe(std::move(exe)),
        pathChanged(pathChanged),
        onPath(onPath),
        pathTypeLeftAlone(std::move(pathTypeLeftAlone)) {}

  std::string dir;
  std::string exe;
  bool pathChanged = false;
  bool onPath = false;
  // The type of the user's search-path setting when it is one yav leaves
  // alone (Windows: "REG_MULTI_SZ", ...), so that the folder was not added;
  // empty otherwise.
  std::string pathTypeLeftAlone;
  // The length the search-path setting would have had with the folder on
  // it, when that is past what the system keeps (and the folder was not
  // added); 0 otherwise.
  std::size_t pathTooLong = 0;
};

// The copy set aside by an earlier update (Old: "yav.exe.old") is still
// running, so the installed copy cannot be moved aside in its turn. Nothing
// has changed: the installed copy is as it was.
struct OlderRunningError : ErrorValue {
  std::string old;
  OlderRunningError(std::string old, Error cause) : old(std::move(old)), err(std::move(cause)) {}
  std::string message() const override { return "an older yav is still running from " + old; }
  Error cause() const override { return err; }
  Error err;
};

yav::Result<std::string> installDir();
bool isInstalled();
yav::Result<Installed> install();
Error uninstall();

// Portable core pieces, exposed for tests.
yav::Result<std::string> currentExe();
Error copyExe(const std::string& source, const std::string& target);

// Platform layer.
yav::Result<std::string> defaultDir();
bool samePath(const std::string& a, const std::string& b);
Error removeInstalled(const std::string& dir, bool runningInstalled);
// Whether removeInstalled can remove dir safely; checked before anything is
// changed, so that a refusal leaves the installation as it was.
Error checkRemovable(const std::string& dir, bool runningInstalled);
// The name of the program file in the install folder ("yav.exe" / "yav").
std::string exeName();
// The search-path side of installing: add, remove, and ask. A setting of a
// type yav leaves alone is neither added to nor removed from.
struct PathAddition {
  bool changed = false;
  std::string typeLeftAlone;  // as in Installed::pathTypeLeftAlone
  std::size_t tooLong = 0;    // as in Installed::pathTooLong
};
// The most characters the system keeps of an environment variable.
constexpr std::size_t kMaxPathSetting = 32767;
yav::Result<PathAddition> addToUserPath(const std::string& dir);
Error removeFromUserPath(const std::string& dir);
bool onPath(const std::string& dir);

}  // namespace yav::install
