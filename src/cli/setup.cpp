#include "cli/app.hpp"
#include "cli/stub.hpp"
// STUB: to be replaced.
namespace yav::cli {
Error App::cmdInstall() { return notImplemented("install"); }
void App::offerToSaveCurrentAccount() {}
Error App::cmdUninstall() { return notImplemented("uninstall"); }
Error App::runDoubleClick(const Context& ctx) { return cmdMenu(ctx); }
void App::waitForEnter() { readLine("\n" + t(msgPressEnter)); }
}
