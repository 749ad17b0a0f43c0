#include "atomicfile/atomicfile.hpp"

#include "atomicfile/platform.hpp"
#include "base/fs.hpp"

namespace yav::atomicfile {

Result<Staged> Stage(const std::string& path, std::string_view data, unsigned mode) {
  Staged staged{path, path + ".yav.tmp"};
  // The bytes reach the disk before the rename: otherwise a power loss right
  // after it can leave the new name on an empty file, which for Claude
  // Code's credentials means a lost login.
  if (Error err = detail::writeSynced(staged.tmp, data, mode)) return {{}, err};
  return {std::move(staged), {}};
}

Error Commit(const Staged& staged) {
  if (Error err = fs::rename(staged.tmp, staged.path)) {
    Discard(staged);
    return err;
  }
  detail::syncDir(fs::dir(staged.path));
  return {};
}

void Discard(const Staged& staged) {
  (void)fs::removeFile(staged.tmp);
}

Error Write(const std::string& path, std::string_view data, unsigned mode) {
  auto [staged, err] = Stage(path, data, mode);
  if (err) return err;
  return Commit(staged);
}

}  // namespace yav::atomicfile
