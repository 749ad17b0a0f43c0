// File-system operations on UTF-8 paths. The Windows layer goes through the
// wide APIs; the POSIX layer uses the bytes as they are. Failures come back as
// PathError values ("op path: reason"), with notExist set when the reason is
// a missing file or folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace yav::fs {

// The platform's path separator: '\\' on Windows, '/' elsewhere.
char separator();

// The lexical rules of a platform. clean, join and dir follow this one's;
// the explicit forms let either platform's rules be used anywhere.
enum class PathStyle { Posix, Windows };
PathStyle nativeStyle();

// Lexical cleaning: one separator between elements, no "." elements, ".."
// resolved against the element before it, no trailing separator. On Windows
// both '/' and '\\' separate and the result uses '\\'.
std::string clean(std::string_view path);
std::string clean(std::string_view path, PathStyle style);

// Joins the non-empty elements with the separator and cleans the result.
// On Windows a separator is not added after a drive's colon ("C:" and "x"
// give "C:x", relative to that drive's current folder), and leading
// separators of later elements are dropped so that no UNC path appears.
std::string join(std::initializer_list<std::string_view> elems);
std::string join(std::initializer_list<std::string_view> elems, PathStyle style);

// Everything before the last element, cleaned: "a/b" gives "a", "a" gives
// ".", "/" gives "/". A Windows volume ("C:", \\host\share) is kept.
std::string dir(std::string_view path);
std::string dir(std::string_view path, PathStyle style);

// The length of the Windows volume name at the start of path ("C:" or
// \\host\share); 0 under POSIX rules.
std::size_t volumeNameLen(std::string_view path, PathStyle style);

Result<std::string> readFile(const std::string& path);

namespace detail {
class InFile;
}

// A file's bytes. A file of megabytes is mapped where the system allows,
// read where it lies in the system's cache rather than copied: fresh memory
// for a copy costs more than the copy, each page of it cleared first. Other
// bytes go to a buffer that is not zero-filled before the read as a
// std::string's would be, and a large one may be mapped in huge pages.
class Bytes {
 public:
  Bytes();
  ~Bytes();
  Bytes(Bytes&& other) noexcept;
  Bytes& operator=(Bytes&& other) noexcept;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;

  std::string_view view() const { return {data_, size_}; }

  // Whether the bytes are still the file's: always for a copy, and for a
  // mapped file while nobody has written it in place, which would change
  // what the view holds. A program that replaces the file by renaming
  // another over it, as Claude Code does, leaves them so.
  bool unchanged() const;

 private:
  friend Result<Bytes> readFileBytes(const std::string& path, std::uint64_t most);
  void release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  std::unique_ptr<detail::InFile> mappedFrom_;  // kept open while mapped
};

// A file longer than a read of it may take.
struct TooLargeError : ErrorValue {
  std::string path;
  std::uint64_t most;
  TooLargeError(std::string path, std::uint64_t most) : path(std::move(path)), most(most) {}
  std::string message() const override;
};

// The file's bytes; TooLargeError for a file of more than most bytes, of
// which no more than that are read.
Result<Bytes> readFileBytes(const std::string& path,
                            std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

struct DirEntry {
  std::string name;
  bool isDir = false;
};
Result<std::vector<DirEntry>> readDir(const std::string& path);

// What tells one version of a file from the next without reading it: its
// size and modification time, as text; "" when its status can't be read.
std::string versionOf(const std::string& path);

// Whether something exists at path (its status can be read).
bool exists(const std::string& path);
bool isDir(const std::string& path);
// The size of the file at path (through links on POSIX); nullopt when
// nothing is there or it is a folder or some other kind of thing.
std::optional<std::uint64_t> fileSize(const std::string& path);

// The permission bits of what is at path (following links); on Windows
// 0444 for a file with the read-only attribute, else 0666. nullopt when its
// status cannot be read.
std::optional<unsigned> modeOf(const std::string& path);
// Whether a and b name the same file or folder, by its identity on the
// system, whatever the paths (links, letter case) look like. False when
// either cannot be found.
bool sameFile(const std::string& a, const std::string& b);

// Whether path itself is a link of any kind, which the system would follow
// elsewhere: a symbolic link, or on Windows any reparse point (a junction
// too). Not followed; false when nothing is there.
bool isLink(const std::string& path);

// path made absolute against the current folder, cleaned; links are not
// resolved. Empty when the current folder can't be told.
std::string absolute(const std::string& path);

// The absolute path of what is at path with every link on the way
// resolved; an error when nothing is there.
Result<std::string> resolve(const std::string& path);

// Whether path is folder or lies inside it, by the folders' identities and
// through links: where path itself is not there yet, its nearest parent
// that is tells where it would be made. Where folder is not there yet,
// only the paths' texts can tell.
bool within(const std::string& path, const std::string& folder);

// Makes the folder and every missing parent with mode (ignored on Windows).
Error mkdirAll(const std::string& path, unsigned mode);

// Takes from an existing folder every permission bit that mode lacks (a
// link is left as it is). Windows has no such bits: nothing happens there.
Error tighten(const std::string& path, unsigned mode);

// Renames from to to, replacing an existing file.
Error rename(const std::string& from, const std::string& to);

// Deletes one file. A missing file is an error (notExist).
Error removeFile(const std::string& path);

// Deletes a folder and everything in it. A missing folder is no error.
Error removeAll(const std::string& path);

// On Windows another program's momentary hold on a file (an editor, a virus
// scanner) is waited out for up to two seconds before an open, a read or a
// rename gives up. While an Impatient lives, the calls of its thread give up
// at the first refusal instead: for what must answer at once and can leave
// what it cannot do now to its next run. POSIX holds bind no one, so there
// nothing changes.
class [[nodiscard]] Impatient {
 public:
  Impatient();
  ~Impatient();
  Impatient(const Impatient&) = delete;
  Impatient& operator=(const Impatient&) = delete;

 private:
  bool was_;
};
// Whether the calls of this thread wait out holds now.
bool waitsOutHolds();

}  // namespace yav::fs
