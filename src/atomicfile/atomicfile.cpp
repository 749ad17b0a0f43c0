#include "atomicfile/atomicfile.hpp"

#include "atomicfile/platform.hpp"
#include "base/fs.hpp"

namespace yav::atomicfile {

Error Write(const std::string& path, std::string_view data, unsigned mode) {
  const std::string tmp = path + ".yav.tmp";
  // The bytes reach the disk before the rename: otherwise a power loss right
  // after it can leave the new name on an empty file, which for Claude
  // Code's credentials means a lost login.
  if (Error err = detail::writeSynced(tmp, data, mode)) return err;
  if (Error err = fs::rename(tmp, path)) {
    (void)fs::removeFile(tmp);
    return err;
  }
  detail::syncDir(fs::dir(path));
  return {};
}

}  // namespace yav::atomicfile
