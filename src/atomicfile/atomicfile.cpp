#include "atomicfile/atomicfile.hpp"

#include "atomicfile/platform.hpp"
#include "base/fs.hpp"

namespace yav::atomicfile {

Result<Staged> Stage(const std::string& path, std::string_view data, unsigned mode) {
  return StagePieces(path, mode, [&](const Emit& emit) { return emit(data); });
}

Result<Staged> StagePieces(const std::string& path, unsigned mode, const Produce& produce) {
  Staged staged{path, path + ".yav.tmp"};
  auto [file, err] = detail::create(staged.tmp, mode);
  if (err) {
    if (fs::isDir(staged.tmp)) return {{}, makeError<FolderInTheWayError>(staged.tmp, err)};
    return {{}, err};
  }
  Error werr = produce(
      [&, h = file](std::string_view piece) { return detail::write(h, staged.tmp, piece); });
  // The bytes reach the disk before the rename: otherwise a power loss right
  // after it can leave the new name on an empty file, which for Claude
  // Code's credentials means a lost login.
  Error cerr = detail::close(file, staged.tmp, !werr);
  if (werr) return {{}, werr};
  if (cerr) return {{}, cerr};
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
