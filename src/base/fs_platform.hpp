// The platform primitives that the portable part of fs builds on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace yav::fs::detail {

// Makes one folder whose parent exists.
Error mkdirOne(const std::string& path, unsigned mode);

// Uninitialised memory for n bytes of a file that is about to be read into
// it whole, and its release. Where the system allows, a large buffer is
// mapped in huge pages, or at least all at once, rather than one page at a
// time as each is first touched.
char* allocate(std::size_t n);
void release(char* p, std::size_t n);

// A file open for reading, closed when it goes.
class InFile {
 public:
  InFile() = default;
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  // Opens path, which must be a file (on POSIX anything else is an error at
  // once, never a wait). sizeHint gets the file's size where its status
  // tells one (not for /proc files), else 0.
  Error open(const std::string& path, std::size_t& sizeHint);
  // Reads up to n bytes into buf; 0 at the end of the file.
  Result<std::size_t> read(char* buf, std::size_t n);
  // The file's first n bytes mapped for reading, or nullptr where the system
  // keeps files apart from memory (or cannot map this one); unmap with unmap
  // while the file is open.
  const char* map(std::size_t n);
  static void unmap(const char* p, std::size_t n);
  // Whether the file still has the size and the time of modification it had
  // when it was opened.
  bool unchanged() const;

 private:
  std::string path_;
  std::intptr_t h_ = -1;  // a descriptor or a HANDLE
  // the size and the time of modification (in nanoseconds) as opened
  std::uint64_t stamp_[2] = {0, 0};
};

}  // namespace yav::fs::detail
