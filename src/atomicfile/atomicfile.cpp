#include "atomicfile/atomicfile.hpp"

#include <cstdint>
#include <utility>

#include "atomicfile/platform.hpp"
#include "base/fs.hpp"

namespace yav::atomicfile {

namespace {

// As many links as Linux follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// The file that a write to path replaces: path itself, or the end of the
// chain of symbolic links that starts there. Renaming over the link instead
// would cut it, and the file it leads to would keep the old text.
Result<std::string> finalTarget(const std::string& path) {
  std::string at = path;
  for (int followed = 0;; ++followed) {
    auto [next, err] = detail::linkTarget(at);
    if (err) return {{}, err};
    if (next.empty()) return {std::move(at), {}};
    if (followed == kMaxLinks) {
      return {{}, makeError<PathError>("open", path, "too many levels of symbolic links", false)};
    }
    at = std::move(next);
  }
}

Result<Staged> stage(const std::string& path, unsigned mode, const Produce& produce, bool sync);
Error commit(const Staged& staged, bool sync);
Error commit(const Staged& staged, bool sync, const Staged* then);

}  // namespace

Result<std::string> replacedFile(const std::string& path) {
  return finalTarget(path);
}

Result<Staged> stage(const std::string& path, std::string_view data, unsigned mode) {
  return stagePieces(path, mode, [&](const Emit& emit) { return emit(data); });
}

Result<Staged> stagePieces(const std::string& path, unsigned mode, const Produce& produce) {
  return stage(path, mode, produce, true);
}

Error writeCopy(const std::string& path, std::string_view data, unsigned mode) {
  auto [staged, err] = stage(
      path, mode, [&](const Emit& emit) { return emit(data); }, false);
  if (err) return err;
  return commit(staged, false);
}

namespace {

Result<Staged> stage(const std::string& path, unsigned mode, const Produce& produce, bool sync) {
  auto [target, lerr] = finalTarget(path);
  if (lerr) return {{}, lerr};
  Staged staged{target, target + ".yav.tmp"};
  auto [file, err] = detail::create(staged.tmp, mode);
  if (err) {
    if (fs::isDir(staged.tmp)) return {{}, makeError<FolderInTheWayError>(staged.tmp, err)};
    return {{}, err};
  }
  // A file that is flushed goes in steps, each sent on to the disk while the
  // next is written: a config of megabytes is then mostly on the disk by the
  // time the flush asks for it.
  constexpr std::size_t kStep = 4 << 20;
  std::uint64_t written = 0;
  Error werr = produce([&, h = file](std::string_view piece) {
    while (!piece.empty()) {
      const std::string_view part = sync ? piece.substr(0, kStep) : piece;
      if (Error err = detail::write(h, staged.tmp, part)) return err;
      if (sync && part.size() == kStep) detail::startFlush(h, written, part.size());
      written += part.size();
      piece.remove_prefix(part.size());
    }
    return Error{};
  });
  // The bytes reach the disk before the rename: otherwise a power loss right
  // after it can leave the new name on an empty file, which for Claude
  // Code's credentials means a lost login.
  Error cerr = detail::close(file, staged.tmp, sync && !werr);
  if (Error err = werr ? werr : cerr) {
    // A half-written file is of no use to anyone, and Claude Code's config
    // can leave one of megabytes.
    discard(staged);
    return {{}, err};
  }
  return {std::move(staged), {}};
}

}  // namespace

std::string tempPath(const std::string& path) {
  auto [target, err] = finalTarget(path);
  return (err ? path : target) + ".yav.tmp";
}

Error commit(const Staged& staged) {
  return commit(staged, true);
}

Error commitFirst(const Staged& staged, const Staged& then) {
  return commit(staged, true, &then);
}

namespace {

Error commit(const Staged& staged, bool sync, const Staged* then) {
  if (Error err = fs::rename(staged.tmp, staged.path)) {
    if (then != nullptr) discard(*then);
    discard(staged);
    return err;
  }
  if (sync) detail::syncDir(detail::folderOf(staged.path));
  return {};
}

Error commit(const Staged& staged, bool sync) {
  return commit(staged, sync, nullptr);
}

}  // namespace

void discard(const Staged& staged) {
  (void)fs::removeFile(staged.tmp);
}

Error write(const std::string& path, std::string_view data, unsigned mode) {
  auto [staged, err] = stage(path, data, mode);
  if (err) return err;
  return commit(staged);
}

Result<AppendFile> AppendFile::create(const std::string& path, unsigned mode) {
  auto [handle, err] = detail::create(path, mode);
  if (err) return {{}, err};
  AppendFile file;
  file.path_ = path;
  file.handle_ = handle;
  return {std::move(file), {}};
}

AppendFile::~AppendFile() {
  close();
}

AppendFile::AppendFile(AppendFile&& other) noexcept {
  *this = std::move(other);
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::exchange(other.path_, {});
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

Error AppendFile::append(std::string_view data) const {
  if (handle_ == -1) return {};
  return detail::write(handle_, path_, data);
}

void AppendFile::close() {
  if (handle_ == -1) return;
  // Nothing was promised on disk, and what was written is there to read.
  (void)detail::close(handle_, path_, false);
  handle_ = -1;
}

}  // namespace yav::atomicfile
