// Claude Code's config and settings files as text: read as Claude Code
// reads them, and written in the one layout yav writes a config in.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"

namespace yav::claude {

// The most of a config yav reads; past it the config is fs::TooLargeError
// to every reader, a look or a switch. Claude Code 2.1.346 was seen to read
// a config of 2047 MiB and to take one of 2049 MiB for one without an
// account: it holds the text in one string, which stops short of 2 GiB.
inline constexpr std::uint64_t kMaxConfigSize = (std::uint64_t{1} << 31) - 1;

// The config's text, held in bytes; "{}" when Claude Code has never run for
// this user, which is an empty config, not a fault. Claude Code reads a
// config that starts with a byte order mark, so the mark is passed over and
// told of in bom, to be written back as it was.
Result<std::string_view> readConfigText(const std::string& path, fs::Bytes& bytes,
                                        bool* bom = nullptr);
// The config's members, as views into text; an error that names path.
Result<json::ObjectView> decodeConfig(const std::string& path, std::string_view text);
// The config at path, decoded.
Result<json::Object> readConfig(const std::string& path);

// Claude Code's config as read once for a command: its bytes, whether a
// byte order mark led them, and its members as views into them, with those
// that stand as yav writes them told apart (see json::decodeObjectLaidOut).
struct Config {
  fs::Bytes bytes;
  bool bom = false;
  json::LaidOutObject object;
};
// The config at path, read and checked; empty when it is missing, as
// readConfigText has it. An error names path.
Result<Config> loadConfig(const std::string& path);

// The config's text for value: one member a line, two spaces a level, the
// names in byte order, as Claude Code lays its config out.
Result<std::string> encodeJSON(const json::Object& value);
// encodeJSON, handing the text to emit in pieces as it is made. Members
// whose raw value is in laidOut (by its data()) are written as they stand:
// they are laid out already, and a config of megabytes is mostly such. A
// member in names keeps the name token it was read with, so that nothing
// but the layout changes for what Claude Code reads.
Error encodeJSON(const json::ObjectView& value, const json::Emit& emit,
                 const std::set<const char*>& laidOut = {}, const json::NameTokens& names = {});
// The error for a member whose value cannot be written.
Error memberError(const std::string& name, const Error& err);

// Whether a raw member value holds nothing: empty, blank or null.
bool isEmptyJSON(std::string_view raw);

// The text of a settings file of Claude Code's, a JSON object perhaps after
// a byte order mark, with the member name: raw added in the file's own
// layout and every other byte kept (see json::appendMember).
Result<std::string> withSetting(std::string_view fileText, std::string_view name,
                                std::string_view raw);

}  // namespace yav::claude
