#include "install/install.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::install {
yav::Result<std::string> Dir() { return defaultDir(); }
bool IsInstalled() { return false; }
yav::Result<Result> Install() { return {{}, notYet("Install")}; }
Error Uninstall() { return notYet("Uninstall"); }
yav::Result<std::string> currentExe() { return {{}, notYet("currentExe")}; }
Error copyExe(const std::string&, const std::string&) { return notYet("copyExe"); }
yav::Result<std::string> defaultDir() { return {{}, notYet("defaultDir")}; }
bool samePath(const std::string& a, const std::string& b) { return a == b; }
Error removeInstalled(const std::string&, bool) { return notYet("removeInstalled"); }
std::string exeName() { return "yav"; }
yav::Result<bool> addToUserPath(const std::string&) { return {false, notYet("addToUserPath")}; }
Error removeFromUserPath(const std::string&) { return notYet("removeFromUserPath"); }
bool onPath(const std::string&) { return false; }
}
