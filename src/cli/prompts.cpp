#include "cli/app.hpp"
// STUB: to be replaced.
namespace yav::cli {
std::string App::readLine(std::string_view prompt) const { writef("%s", {prompt}); auto l = in->readLine(); return l ? *l : ""; }
bool App::confirm(std::string_view prompt) const { auto a = readLine(prompt); return a == "y"; }
bool App::confirmDefaultYes(std::string_view prompt) const { auto a = readLine(prompt); return a.empty() || a == "y"; }
}
