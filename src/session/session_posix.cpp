#include <unistd.h>

#include <cerrno>

#include "base/env.hpp"
#include "base/posix.hpp"
#include "session/platform.hpp"

namespace yav::session::detail {

Result<Shared> shareSetting(const std::string& source, const std::string& dest, bool) {
  if (::symlink(source.c_str(), dest.c_str()) != 0) {
    return {{}, posix::pathError("symlink", dest, errno)};
  }
  return {Shared::Link, {}};
}

Result<std::string> personsShell() {
  std::string shell = env::get("SHELL");
  if (shell.empty() || shell[0] != '/') shell = "/bin/sh";
  return {shell, {}};
}

}  // namespace yav::session::detail
