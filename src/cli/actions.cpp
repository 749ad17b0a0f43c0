#include "cli/app.hpp"
#include "cli/stub.hpp"
// STUB: to be replaced.
namespace yav::cli {
Error App::cmdUse(const Context&, const std::string&) { return notImplemented("use"); }
yav::Result<bool> App::syncLiveBack(const std::string&) { return {false, notImplemented("use")}; }
Error App::cmdMenu(const Context&) { return notImplemented("menu"); }
void App::printReloadHint(const Context&) {}
Error App::cmdAdd(const std::string&) { return notImplemented("add"); }
Error App::cmdList() { return notImplemented("ls"); }
Error App::cmdCurrent() { return notImplemented("current"); }
Error App::cmdRemove(const std::string&) { return notImplemented("rm"); }
Error App::checkProfileName(const std::string&) const { return notImplemented("add"); }
Error App::cmdLogin(const Context&, const std::string&) { return notImplemented("login"); }
yav::Result<std::string> App::saveLive() { return {{}, notImplemented("login")}; }
Error App::cmdLogout(const Context&) { return notImplemented("logout"); }
}
