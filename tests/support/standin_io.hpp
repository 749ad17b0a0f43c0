// What the stand-in for Claude Code needs from the platform. It is a program
// of its own, apart from yav's code under test: it shares no file or lock
// code with yav, only the JSON code that edits the config.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// The program itself, given its arguments as UTF-8 (the program name first).
int run(const std::vector<std::string>& args);

// A path from UTF-8 text.
inline std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The whole file, nullopt when it cannot be read. The file is opened as
// Claude Code (Node) opens files, sharing reading, writing and deletion, so
// that on Windows another program can still rename a file over it.
std::optional<std::string> readWhole(const std::filesystem::path& path);

// Creates path, which must not exist yet (O_EXCL), readable by its owner
// only, and writes data into it.
bool writeNew(const std::filesystem::path& path, std::string_view data);

// Renames from over to, replacing to.
bool replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets a folder's modification time to now; that time is how every program
// taking part tells a lock that is held from one that was left behind.
bool touchFolder(const std::filesystem::path& folder);

unsigned long processId();

}  // namespace standin
