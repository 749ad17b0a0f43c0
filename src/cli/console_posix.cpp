// Colour and the double-click test on POSIX systems.
#include <unistd.h>

#include "base/env.hpp"
#include "cli/app.hpp"

namespace yav::cli {

// Escape sequences are understood by any terminal but a "dumb" one.
bool enableANSI() {
  if (!::isatty(STDOUT_FILENO)) return false;
  return env::get("TERM") != "dumb";
}

// No file manager here starts a console program in a window of its own.
bool startedByDoubleClick() {
  return false;
}

MsgKey newTerminalStep() {
  return MsgNextStep1Unix;
}

// Shells here vary; the README says how to load completion in each.
MsgKey completionStep() {
  return MsgNone;
}

}  // namespace yav::cli
