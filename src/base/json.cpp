#include "base/json.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::json {
Error validate(std::string_view) { return notYet("json::validate"); }
Kind kindOf(std::string_view) { return Kind::Null; }
Result<Object> decodeObject(std::string_view) { return {{}, notYet("json::decodeObject")}; }
std::optional<std::string> decodeString(std::string_view) { return std::nullopt; }
std::optional<double> decodeNumber(std::string_view) { return std::nullopt; }
std::string encodeString(std::string_view text) { return "\"" + std::string(text) + "\""; }
Result<std::string> layout(std::string_view, int) { return {{}, notYet("json::layout")}; }
}
