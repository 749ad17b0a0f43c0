// UTF-8 text helpers. Every Unicode fact here (case mappings, White_Space,
// printability, normalization) comes from tables generated from the Unicode
// Character Database at build time, so both builds agree and the C locale
// never matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace yav::text {

constexpr char32_t kReplacement = 0xFFFD;

// One decoded character. An invalid or truncated encoding decodes as
// U+FFFD with size 1, so every byte is counted exactly once.
struct Rune {
  char32_t cp;
  std::size_t size;
};

// Decodes the character that starts at s[i] (i < s.size()).
Rune decodeRune(std::string_view s, std::size_t i);
// decodeRune as a decoder that follows the WHATWG Encoding Standard counts
// faults, which JavaScript's does: a damaged sequence is one U+FFFD for the
// longest start of a valid sequence there (E2 80 before an ASCII byte, say),
// or for one byte.
Rune decodeRuneAsWeb(std::string_view s, std::size_t i);

// Appends the UTF-8 form of cp (surrogates and values past U+10FFFF as U+FFFD).
void appendRune(std::string& out, char32_t cp);

// Number of characters, counting each invalid byte as one.
std::size_t runeCount(std::string_view s);

// Unicode simple case mappings and simple case folding of one character.
char32_t toUpper(char32_t cp);
char32_t toLower(char32_t cp);
char32_t foldCase(char32_t cp);

// Maps every character; invalid bytes become U+FFFD.
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
// s with its first character in lower case, as a system's message reads
// inside a sentence of ours; the rest as it is.
std::string lowerFirst(std::string_view s);

// Equal under simple case folding, character by character.
bool equalFold(std::string_view a, std::string_view b);

// The Unicode White_Space property.
bool isSpace(char32_t cp);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool isPrint(char32_t cp);

// s in Normalization Form C, byte for byte what JavaScript's
// normalize("NFC") gives for valid UTF-8 under the same Unicode version
// (characters newer than the generated tables pass through unchanged).
// Bytes that are not valid UTF-8 are kept as they are (each invalid byte
// passes through unchanged and ends any composition run): JavaScript never
// sees such bytes, and dropping or replacing them would merge names that
// differ.
std::string toNFC(std::string_view s);

// Removes White_Space characters at both ends.
std::string_view trimSpace(std::string_view s);

// The UTF-8 byte order mark, which Windows editors and some consoles put in
// front of text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// s without a byte order mark in front; marked, when given, tells whether
// it had one.
std::string_view withoutByteOrderMark(std::string_view s, bool* marked = nullptr);

// A double-quoted form of s: printable characters as themselves, `"` and `\`
// escaped, \a \b \f \n \r \t \v, other characters as \xHH, \uHHHH or
// \UHHHHHHHH, invalid bytes as \xHH.
std::string quote(std::string_view s);

// s as a terminal shows it safely: what quote() escapes, except `"` and `\`,
// which stay as they are so that Windows paths read naturally. The result
// holds only printable characters, so visible(visible(s)) == visible(s).
std::string visible(std::string_view s);

// A value given to format().
class Arg {
 public:
  Arg(std::string_view s) : v_(std::string(s)) {}
  Arg(const std::string& s) : v_(s) {}
  Arg(const char* s) : v_(std::string(s)) {}
  Arg(int n) : v_(static_cast<long long>(n)) {}
  Arg(long n) : v_(static_cast<long long>(n)) {}
  Arg(long long n) : v_(n) {}
  Arg(unsigned long n) : v_(static_cast<long long>(n)) {}
  Arg(unsigned long long n) : v_(static_cast<long long>(n)) {}
  Arg(const Error& e) : v_(e.message()) {}

  // The natural text of the value (%s and %v).
  std::string str() const;
  const std::variant<std::string, long long>& value() const { return v_; }

 private:
  std::variant<std::string, long long> v_;
};

// Fills the placeholders %s %q %d %v in order with args; "%%" is one "%".
// %s and %v give str(), %q quote(str()), %d an integer (a text gives
// "%!d(string=TEXT)"); %w gives the text like %v, for messages whose cause
// is wrapped separately. Mistakes show in the result rather than failing:
// a placeholder without a value gives "%!v(MISSING)" (with its own letter),
// an unknown verb "%!c(type=value)", a trailing "%" "%!(NOVERB)", and values
// left over "%!(EXTRA type=value, ...)".
std::string format(std::string_view fmt, const std::vector<Arg>& args);

// Joins parts with sep between them.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// The lines of s, split at '\n' and without it, empty ones included; a
// last line need not end in '\n', and "" has none.
std::vector<std::string_view> lines(std::string_view s);

// Each byte as two lower-case hexadecimal digits.
std::string hexEncode(std::string_view bytes);
// The bytes that hex digits (of either case) stand for; nullopt for an odd
// count or anything that is not a digit.
std::optional<std::string> hexDecode(std::string_view digits);

// The bytes in standard base64 with '=' padding, and back; nullopt for text
// that is not that.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace yav::text
