#include "claude/config_file.hpp"

#include "base/text.hpp"

namespace yav::claude {

bool isEmptyJSON(std::string_view raw) {
  std::string_view t = text::trimSpace(raw);
  return t.empty() || t == "null";
}

Result<std::string_view> readConfigText(const std::string& path, fs::Bytes& bytes, bool* bom) {
  auto [data, err] = fs::readFileBytes(path, kMaxConfigSize);
  if (err) {
    if (isNotExist(err)) return {"{}", {}};
    return {{}, err};
  }
  bytes = std::move(data);
  return {text::withoutByteOrderMark(bytes.view(), bom), {}};
}

Result<json::ObjectView> decodeConfig(const std::string& path, std::string_view text) {
  auto [members, err] = json::decodeObjectView(text);
  if (err) return {{}, wrap(path + ": invalid JSON", err)};
  return {std::move(members), {}};
}

Result<Config> loadConfig(const std::string& path) {
  Config config;
  auto [text, err] = readConfigText(path, config.bytes, &config.bom);
  if (err) return {{}, err};
  auto [object, derr] = json::decodeObjectLaidOut(text);
  if (derr) return {{}, wrap(path + ": invalid JSON", derr)};
  config.object = std::move(object);
  return {std::move(config), {}};
}

Error memberError(const std::string& name, const Error& err) {
  return wrap(text::format("cannot encode member %q", {name}), err);
}

Result<json::Object> readConfig(const std::string& path) {
  fs::Bytes bytes;
  auto [data, err] = readConfigText(path, bytes);
  if (err) return {{}, err};
  auto [members, derr] = decodeConfig(path, data);
  if (derr) return {{}, derr};
  return {json::Object(members.begin(), members.end()), {}};
}

Result<std::string> withSetting(std::string_view fileText, std::string_view name,
                                std::string_view raw) {
  bool marked = false;
  auto [text, err] = json::appendMember(text::withoutByteOrderMark(fileText, &marked), name, raw);
  if (err) return {{}, err};
  return {(marked ? std::string(text::kByteOrderMark) : std::string()) + text, {}};
}

Result<std::string> encodeJSON(const json::Object& value) {
  std::string out;
  Error err = encodeJSON(json::ObjectView(value.begin(), value.end()), [&](std::string_view piece) {
    out += piece;
    return Error{};
  });
  if (err) return {{}, err};
  return {std::move(out), {}};
}

Error encodeJSON(const json::ObjectView& value, const json::Emit& emit,
                 const std::set<const char*>& laidOut, const json::NameTokens& names) {
  // As json::emitLayout hands its text on.
  constexpr std::size_t kPiece = 64 * 1024;
  if (value.empty()) return emit("{}\n");
  std::string buf = "{\n";
  bool first = true;
  // std::string orders by char_traits<char>, which compares bytes as
  // unsigned, so the map already walks the names in the order we write.
  for (const auto& [name, raw] : value) {
    if (!first) buf += ",\n";
    first = false;
    buf += "  ";
    if (auto token = names.find(name); token != names.end()) {
      json::appendStringToken(buf, token->second);
    } else {
      buf += json::encodeName(name);
    }
    buf += ": ";
    if (laidOut.contains(raw.data())) {
      if (buf.size() + raw.size() < kPiece) {
        buf += raw;
        continue;
      }
      // Handed on from where it was read, never copied.
      if (Error err = emit(buf)) return err;
      buf.clear();
      if (Error err = emit(raw)) return err;
      continue;
    }
    if (Error err = json::emitLayout(buf, raw, 1, emit)) {
      if (asKind<json::SyntaxError>(err)) return memberError(name, err);
      return err;
    }
  }
  buf += "\n}\n";
  return emit(buf);
}

}  // namespace yav::claude
