#include "base/text.hpp"
// STUB: to be replaced.
namespace yav::text {
Rune decodeRune(std::string_view s, std::size_t i) { return {static_cast<unsigned char>(s[i]), 1}; }
void appendRune(std::string& out, char32_t cp) { out.push_back(static_cast<char>(cp)); }
std::size_t runeCount(std::string_view s) { return s.size(); }
char32_t toUpper(char32_t cp) { return cp; }
char32_t toLower(char32_t cp) { return cp; }
char32_t foldCase(char32_t cp) { return cp; }
std::string toLower(std::string_view s) { return std::string(s); }
std::string toUpper(std::string_view s) { return std::string(s); }
bool equalFold(std::string_view a, std::string_view b) { return a == b; }
bool isSpace(char32_t cp) { return cp == ' '; }
bool isPrint(char32_t cp) { return cp >= ' '; }
std::string_view trimSpace(std::string_view s) { return s; }
std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string Arg::str() const { return std::holds_alternative<std::string>(v_) ? std::get<std::string>(v_) : std::to_string(std::get<long long>(v_)); }
std::string format(std::string_view fmt, const std::vector<Arg>&) { return std::string(fmt); }
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r; for (std::size_t i = 0; i < parts.size(); ++i) { if (i) r.append(sep); r += parts[i]; } return r; }
}
