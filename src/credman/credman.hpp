// Generic credentials of the Windows Credential Manager, where Claude Code
// keeps its login once its Credential Manager storage is on: one item for a
// short login, or for a long one numbered chunks and a manifest that names
// how many there are (see splitLogin).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace yav::credman {

// A credential by its target name, with the user name it is filed under.
struct Item {
  std::string target;
  std::string user;
};

// --- The system's store (credman_windows.cpp; elsewhere every call fails).

// The blob's bytes; nullopt when there is no such item.
Result<std::optional<std::string>> read(const std::string& target);
// Creates or replaces the item, persisted for the user across logons as
// Claude Code files it.
Error write(const Item& item, std::string_view blob);
// Deletes the item; a missing one is no error.
Error remove(const std::string& target);

// --- Pure pieces, portable so that both builds test them. ---

// The longest login Claude Code keeps as one item's blob, and the size of
// each chunk of the base64 text it makes of a longer one.
constexpr std::size_t kMaxSingle = 2400;
constexpr std::size_t kChunkSize = 2400;

// The chunk i of login's item, and its manifest.
Item chunkItem(const Item& login, std::size_t i);
Item manifestItem(const Item& login);

// A login as Claude Code files it: the login's bytes as the one blob, or
// for one past kMaxSingle the chunks of its base64 text and the manifest
// {"n":<chunks>,"l":<length of that text>}.
struct Split {
  std::optional<std::string> single;
  std::vector<std::string> chunks;
  std::string manifest;
};
Split splitLogin(std::string_view login);

// How many chunks a manifest names and how long their text is; nullopt for
// a manifest that is not one.
struct Manifest {
  std::size_t count;
  std::size_t length;
};
std::optional<Manifest> parseManifest(std::string_view manifest);

// The login the chunks of a manifest make up; nullopt when they do not fit
// it or are not base64.
std::optional<std::string> joinChunks(const Manifest& manifest,
                                      const std::vector<std::string>& chunks);

}  // namespace yav::credman
