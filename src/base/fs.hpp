// File-system operations on UTF-8 paths. The Windows layer goes through the
// wide APIs; the POSIX layer uses the bytes as they are. Failures come back as
// PathError values ("op path: reason"), with notExist set when the reason is
// a missing file or folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace yav::fs {

// The platform's path separator: '\\' on Windows, '/' elsewhere.
char separator();

// Lexical cleaning: one separator between elements, no "." elements, ".."
// resolved against the element before it, no trailing separator. On Windows
// both '/' and '\\' separate and the result uses '\\'.
std::string clean(std::string_view path);

// Joins the non-empty elements with the separator and cleans the result.
std::string join(std::initializer_list<std::string_view> elems);

// The folder part of a path (clean(path + "/..") in effect).
std::string dir(std::string_view path);

Result<std::string> readFile(const std::string& path);

struct DirEntry {
  std::string name;
  bool isDir = false;
};
Result<std::vector<DirEntry>> readDir(const std::string& path);

// Whether something exists at path (its status can be read).
bool exists(const std::string& path);
bool isDir(const std::string& path);

// Makes the folder and every missing parent with mode (ignored on Windows).
Error mkdirAll(const std::string& path, unsigned mode);

// Renames from to to, replacing an existing file.
Error rename(const std::string& from, const std::string& to);

// Deletes one file. A missing file is an error (notExist).
Error removeFile(const std::string& path);

// Deletes a folder and everything in it. A missing folder is no error.
Error removeAll(const std::string& path);

}  // namespace yav::fs
