#include "i18n/i18n.hpp"
// STUB: to be replaced.
namespace yav::i18n {
Parsed Parse(std::string_view t) { if (t == "en") return {EN, true}; if (t == "vi") return {VI, true}; return {}; }
std::string Name(const Lang& l) { return l == "vi" ? "Tiếng Việt" : "English"; }
Lang Detect() { auto p = detectSystem(); return p.ok ? p.lang : EN; }
Parsed detectSystem() { return {}; }
}
