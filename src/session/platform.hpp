// The platform parts of the session module.
#pragma once

#include <string>

#include "base/error.hpp"

namespace yav::session::detail {

// How a setting of the person's was made to appear in a session folder.
enum class Shared { Link, Junction, HardLink, Copy };

// Makes dest stand for source, a file or (with folder) a folder of the
// person's own Claude Code settings: a symbolic link on POSIX; on Windows a
// junction for a folder and a hard link for a file, which need no special
// rights, and a copy only where neither can be made (another volume, a file
// system without them). dest does not exist yet.
Result<Shared> shareSetting(const std::string& source, const std::string& dest, bool folder);

// The person's interactive shell: $SHELL on POSIX (/bin/sh when unset or
// not an absolute path); on Windows PowerShell when yav was started from
// it (its parent process is powershell.exe or pwsh.exe, whose full path is
// taken), else %ComSpec%, else cmd.exe in the system folder.
Result<std::string> personsShell();

}  // namespace yav::session::detail
