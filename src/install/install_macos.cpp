#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>

#include "base/fs.hpp"
#include "install/install.hpp"

namespace yav::install {

yav::Result<std::string> currentExe() {
  // The loader knows the path the program was started by, which may be
  // relative or pass through links; realpath resolves both, as Linux's
  // /proc/self/exe does.
  std::uint32_t size = 256;
  std::vector<char> buf(size);
  while (::_NSGetExecutablePath(buf.data(), &size) != 0) buf.resize(size);
  return fs::resolve(buf.data());
}

}  // namespace yav::install
