#include "cli/app.hpp"
#include "cli/stub.hpp"
// STUB: to be replaced.
namespace yav::cli {
Error App::cmdHelp(const std::string&) { return notImplemented("help"); }
void App::printHelp() const { writeln(t(msgTitle)); }
void App::printCommandHelp(const command& cmd) const { writeln(t(cmd.summary)); }
}
