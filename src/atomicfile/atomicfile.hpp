#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace yav::atomicfile {

// A folder stands where the temporary file must go, and no write can get
// past it until someone moves it.
struct FolderInTheWayError : ErrorValue {
  std::string path;
  FolderInTheWayError(std::string path, Error cause)
      : path(std::move(path)), err(std::move(cause)) {}
  std::string message() const override { return "a folder is in the way at " + path; }
  Error cause() const override { return err; }
  Error err;
};

// Writes data to "<path>.yav.tmp" (created or truncated, with mode), flushes
// it to stable storage, then renames it over path. A failure deletes the
// temporary file. No folder is created.
//
// When path is a symbolic link, the link stays and the file it leads to
// (through any chain of links) is the one replaced, with its temporary file
// beside it: dotfile setups link Claude Code's files into a folder of their
// own, and Claude Code writes through such links itself. A link that leads
// nowhere gets its file made where it points; a loop of links is an error.
Error write(const std::string& path, std::string_view data, unsigned mode);

// Write for a copy of bytes that are safe on disk elsewhere: nothing is
// flushed, so a power loss may leave the file old or empty, but never
// half-written.
Error writeCopy(const std::string& path, std::string_view data, unsigned mode);

// The two halves of Write, for callers that replace several files and want
// every new text safely on disk before the first of them takes effect.
struct Staged {
  std::string path;  // the file to replace: the path asked for, or where its links lead
  std::string tmp;
};
// Writes and flushes "<path>.yav.tmp"; a failure deletes it.
Result<Staged> stage(const std::string& path, std::string_view data, unsigned mode);

// Takes a piece of the text to write; an error stops the writing.
using Emit = std::function<Error(std::string_view piece)>;
// Makes the text, handing it to emit piece by piece.
using Produce = std::function<Error(const Emit& emit)>;

// Stage, for a text too large to hold whole: produce's pieces are written as
// they come. An error from produce fails the stage like a failed write.
Result<Staged> stagePieces(const std::string& path, unsigned mode, const Produce& produce);
// Renames the temporary file over the path; a failure deletes it.
Error commit(const Staged& staged);
// Commit, for the first of two files that take effect one after the other:
// a failure deletes then's temporary file before staged's, so that then's
// is never found without staged's, which would say that staged was renamed.
Error commitFirst(const Staged& staged, const Staged& then);
// Deletes a staged file that will not be committed.
void discard(const Staged& staged);

// The temporary file a write to path uses, for clearing up after a run that
// was killed while writing.
std::string tempPath(const std::string& path);

// The file a write to path replaces: path itself, or the end of the chain
// of symbolic links that starts there. Found without opening that file.
Result<std::string> replacedFile(const std::string& path);

// A file written a piece at a time and never replaced, such as a journal
// that a killed process leaves as far as it got. Nothing is flushed to
// disk: only a process, not the machine, is expected to die meanwhile.
class AppendFile {
 public:
  AppendFile() = default;
  // Creates or truncates path with exactly mode.
  static Result<AppendFile> create(const std::string& path, unsigned mode);
  ~AppendFile();
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool isOpen() const { return handle_ != -1; }
  const std::string& path() const { return path_; }
  // Writes all of data after what was written so far.
  Error append(std::string_view data) const;
  // Closes the file, which stays.
  void close();

 private:
  std::string path_;
  std::intptr_t handle_ = -1;
};

}  // namespace yav::atomicfile
