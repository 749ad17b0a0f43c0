// Installing the running program for the current user.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::install {

struct Result {
  std::string Dir;
  std::string Exe;
  bool PathChanged = false;
  bool OnPath = false;
};

yav::Result<std::string> Dir();
bool IsInstalled();
yav::Result<Result> Install();
Error Uninstall();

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
// The search-path side of installing: add, remove, and ask.
yav::Result<bool> addToUserPath(const std::string& dir);
Error removeFromUserPath(const std::string& dir);
bool onPath(const std::string& dir);

}  // namespace yav::install
