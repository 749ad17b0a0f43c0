#include "credman/credman.hpp"

#include "base/json.hpp"
#include "base/text.hpp"

namespace yav::credman {

Item chunkItem(const Item& login, std::size_t i) {
  const std::string n = std::to_string(i);
  return {login.target + "#" + n, login.user + "#" + n};
}

Item manifestItem(const Item& login) {
  return {login.target + "#m", login.user + "#m"};
}

Split splitLogin(std::string_view login) {
  if (login.size() <= kMaxSingle) return {std::string(login), {}, {}};
  const std::string text = text::base64Encode(login);
  Split split;
  for (std::size_t at = 0; at < text.size(); at += kChunkSize) {
    split.chunks.push_back(text.substr(at, kChunkSize));
  }
  // Written as Claude Code writes it, without blanks.
  split.manifest = "{\"n\":" + std::to_string(split.chunks.size()) +
                   ",\"l\":" + std::to_string(text.size()) + "}";
  return split;
}

std::optional<Manifest> parseManifest(std::string_view manifest) {
  auto [members, err] = json::decodeObject(manifest);
  if (err) return std::nullopt;
  std::optional<double> n = json::decodeNumber(members["n"]);
  std::optional<double> l = json::decodeNumber(members["l"]);
  auto whole = [](std::optional<double> v) {
    return v && *v >= 0 && *v < 1e9 && *v == static_cast<double>(static_cast<std::size_t>(*v));
  };
  if (!whole(n) || !whole(l)) return std::nullopt;
  return Manifest{static_cast<std::size_t>(*n), static_cast<std::size_t>(*l)};
}

std::optional<std::string> joinChunks(const Manifest& manifest,
                                      const std::vector<std::string>& chunks) {
  if (chunks.size() != manifest.count) return std::nullopt;
  std::string text;
  for (const std::string& chunk : chunks) text += chunk;
  if (text.size() != manifest.length) return std::nullopt;
  return text::base64Decode(text);
}

}  // namespace yav::credman
