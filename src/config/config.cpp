// The settings file: one JSON object whose "language" member holds the saved
// choice.
#include "config/config.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/text.hpp"

namespace yav::config {

namespace {

constexpr std::string_view kLanguage = "language";

// Fills cfg from the decoded object. People edit this file by hand, so the
// member name is matched without regard to case. Among several such members
// the exact spelling is applied last so that it wins. Stops at the first
// value that is neither a string nor null, keeping what was filled in.
Error fill(const json::Object& obj, Config& cfg) {
  std::vector<const std::string*> values;
  const std::string* exact = nullptr;
  for (const auto& [name, raw] : obj) {
    if (name == kLanguage) {
      exact = &raw;
    } else if (text::equalFold(name, kLanguage)) {
      values.push_back(&raw);
    }
  }
  if (exact != nullptr) values.push_back(exact);
  if (auto it = obj.find("autoRotate"); it != obj.end()) {
    json::Kind kind = json::kindOf(it->second);
    if (kind != json::Kind::True && kind != json::Kind::False) {
      return newError("the member \"autoRotate\" must be true or false");
    }
    cfg.autoRotate = kind == json::Kind::True;
  }
  if (auto it = obj.find("autoAt"); it != obj.end()) {
    std::optional<double> at = json::numberOf(it->second);
    if (!at || *at < 1 || *at > 100 || *at != static_cast<int>(*at)) {
      return newError("the member \"autoAt\" must be a whole number from 1 to 100");
    }
    cfg.autoAt = static_cast<int>(*at);
  }
  for (const std::string* raw : values) {
    json::Kind kind = json::kindOf(*raw);
    if (kind == json::Kind::Null) continue;
    std::optional<std::string> s;
    if (kind == json::Kind::String) s = json::decodeString(*raw);
    if (!s) return newError("the member \"language\" must be a string or null");
    cfg.language = std::move(*s);
  }
  return {};
}

}  // namespace

Result<Config> load(const std::string& path) {
  auto [data, rerr] = fs::readFile(path);
  if (rerr) {
    if (isNotExist(rerr)) return {};
    return {{}, rerr};
  }
  auto [obj, derr] = json::decodeObject(data);
  Config cfg;
  if (!derr) derr = fill(obj, cfg);
  if (derr) return {cfg, wrap(path + ": invalid JSON", derr)};
  return {cfg, {}};
}

Error save(const std::string& path, const Config& cfg) {
  if (Error err = fs::mkdirAll(fs::dir(path), 0700); err) return err;
  json::Writer out;
  out.beginObject();
  if (!cfg.language.empty()) out.key("language").string(cfg.language);
  if (cfg.autoRotate) out.key("autoRotate").boolean(true);
  if (cfg.autoAt != kDefaultAutoAt) out.key("autoAt").integer(cfg.autoAt);
  out.endObject();
  auto [data, lerr] = json::layout(out.text(), 0);
  if (lerr) return lerr;
  return atomicfile::write(path, data + "\n", 0600);
}

}  // namespace yav::config
