// A small JSON module that keeps raw values byte for byte. Claude Code's
// config file belongs to someone else: we must change one member and keep
// every other token exactly as written, which no general JSON library does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace yav::json {

// Deepest nesting of arrays and objects that is accepted.
constexpr int kMaxDepth = 10000;

// Text that is not valid JSON. offset is the byte offset of the fault (the
// length of the text when the text ends too early); the message names it too,
// except for "unexpected end of JSON input".
struct SyntaxError : ErrorValue {
  std::string text;
  std::size_t offset;
  SyntaxError(std::string text_, std::size_t offset_) : text(std::move(text_)), offset(offset_) {}
  std::string message() const override;
};

// Checks that text is exactly one JSON value (RFC 8259), optionally surrounded
// by white space, nested at most kMaxDepth deep. The error names the fault and
// its byte offset. Bytes >= 0x80 inside strings are accepted as they are.
Error validate(std::string_view text);

enum class Kind { Object, Array, String, Number, True, False, Null };

// The kind of a valid raw value (leading white space allowed), told from its
// first byte alone; text that is empty or only white space gives Null.
Kind kindOf(std::string_view raw);

// Member name (decoded as decodeName has it, so that names compare as
// JavaScript compares them) -> raw value text (exactly as written, without
// the white space around it). A repeated member: the last one wins.
using Object = std::map<std::string, std::string>;

// Decodes text as one JSON value into an Object. The literal null gives an
// empty Object; any other non-object value, or invalid JSON, is an error.
Result<Object> decodeObject(std::string_view text);

// An Object whose raw values are views into the decoded text, which must
// outlive it: a large config passes through without a copy of its members.
using ObjectView = std::map<std::string, std::string_view>;

// decodeObject, giving views instead of copies.
Result<ObjectView> decodeObjectView(std::string_view text);

// Decoded member name -> the raw name token it was last written with, a
// view into the decoded text.
using NameTokens = std::map<std::string, std::string_view>;

// decodeObjectView, also telling which raw values stand in text exactly as
// emitLayout writes them at depth 1, by their data(): those can be written
// out as they stand; and each member's name token, to be written back as it
// was. One walk over text checks it and finds all three.
struct LaidOutObject {
  ObjectView members;
  std::set<const char*> laidOut;
  NameTokens names;
};
Result<LaidOutObject> decodeObjectLaidOut(std::string_view text);

// decodeObjectView for text that a JSON writer made, such as Claude Code's
// config, several times faster: values are passed over by their quotes and
// brackets alone, without being checked. Only for reading; what it gives is
// never to be written back unchecked. Text it cannot split is an error.
Result<ObjectView> skimObjectView(std::string_view text);
// The same, handing each member's raw name token and raw value to each in
// turn, without making anything: for objects of many thousands of members.
Error skimMembers(std::string_view text,
                  const std::function<void(std::string_view name, std::string_view raw)>& each);

// The members of an object as written: raw name token and raw value, in
// order, repeats included, which an Object cannot give. Views into text,
// with decodeObject's rules for null and for what is not an object.
using Members = std::vector<std::pair<std::string_view, std::string_view>>;
Result<Members> decodeMembers(std::string_view text);
// The elements of an array as written, views into text; an error for text
// that is no array.
Result<std::vector<std::string_view>> decodeElements(std::string_view text);

// The decoded text of a raw JSON string token, or nullopt when raw is not a
// valid string. raw must be the token alone, without white space around it.
// Escapes are resolved; a lone surrogate escape or an invalid UTF-8 byte
// becomes U+FFFD.
std::optional<std::string> decodeString(std::string_view raw);

// The member name a raw JSON string token is to JSON.parse, which Claude
// Code reads its config with, or nullopt when raw is not a valid string.
// JavaScript names are strings of UTF-16 code units, so two tokens that
// decodeString reads alike may name different members, and the other way
// round. Here they read alike exactly when JSON.parse reads them alike: as
// UTF-8, except that a lone surrogate escape keeps its own code unit, in the
// three bytes UTF-8 would give it (as WTF-8 does), and each damaged UTF-8
// sequence is one U+FFFD, counted as JavaScript's decoder counts them.
std::optional<std::string> decodeName(std::string_view raw);

// The value of a raw JSON number token (alone, without white space) as a
// double, or nullopt when raw is not a number or is too large for a double.
// A number too small for a double gives zero.
std::optional<double> decodeNumber(std::string_view raw);

// Typed reads for readers that take a value of the kind they want and pass
// over any other as missing: the decoded string ("" otherwise), the number
// (nullopt otherwise) and the members of an object (none otherwise). raw is
// a valid raw value, or "" for none.
std::string stringOf(std::string_view raw);
std::optional<double> numberOf(std::string_view raw);
ObjectView objectOf(std::string_view raw);
// The raw value of a member, "" when the object has none of that name.
template <class Map>
std::string_view memberOf(const Map& object, const std::string& name) {
  auto it = object.find(name);
  return it == object.end() ? std::string_view() : std::string_view(it->second);
}

// A JSON text made a value at a time, on one line: ", " between members
// and elements, ": " after names. Numbers are written one way, the shortest
// text that reads back as the same value. Members and elements go in the
// order they are given; the caller makes whole values.
class Writer {
 public:
  // How a container's elements or members are laid out: one after another
  // on its line, or each on a line of its own, indented two spaces a level.
  enum class Layout { Inline, Lines };

  Writer& beginObject(Layout layout = Layout::Inline);
  Writer& endObject();
  Writer& beginArray(Layout layout = Layout::Inline);
  Writer& endArray();
  // The name of the member whose value comes next.
  Writer& key(std::string_view name);
  Writer& string(std::string_view text);
  Writer& number(double v);
  Writer& integer(std::int64_t v);
  Writer& boolean(bool v);
  Writer& null();
  // A string, or null when text is nullopt.
  Writer& stringOrNull(const std::optional<std::string>& text);

  const std::string& text() const { return out_; }

 private:
  struct Open {
    bool empty = true;  // nothing is in it yet
    Layout layout = Layout::Inline;
  };
  void beforeValue();
  void newLine(std::size_t depth);
  Writer& open(char bracket, Layout layout);
  Writer& close(char bracket);
  std::string out_;
  std::vector<Open> open_;
  bool afterKey_ = false;
};

// Encodes text as a JSON string: `"`, `\` and control characters below U+0020
// escaped (\b \f \n \r \t, others \u00XX), U+2028 and U+2029 as \u2028 and
// \u2029, everything else (including < > &) as itself.
std::string encodeString(std::string_view text);
// encodeString for a name as decodeName gives it: a lone surrogate is
// written as its escape, so the token reads back as the same name.
std::string encodeName(std::string_view name);
// Appends a valid raw string token as a layout writes it: unchanged, except
// raw U+2028 and U+2029, which become \u2028 and \u2029.
void appendStringToken(std::string& out, std::string_view tok);

// Lays a raw value out anew: two spaces per level, one element or member per
// line, "name": value with one space after the colon, {} and [] for empty
// containers, LF line ends. Nested lines get depth * 2 extra spaces in front
// (depth taken into 0..kMaxDepth), so the result can be placed at that depth
// of an enclosing layout. Tokens are unchanged, except U+2028 and U+2029
// inside strings, which become \u2028 and \u2029. An error when raw is not
// exactly one valid JSON value.
Result<std::string> layout(std::string_view raw, int depth);

// text, a JSON object as a person may have written it, with the member
// name: raw added after its last member in the text's own layout (its
// indentation, line ends and spacing), raw laid out the same way, and every
// other byte as it was. An empty object or null, which show no layout, get
// the member on its own line indented by two spaces. An error when text is
// not exactly one JSON object or null.
Result<std::string> appendMember(std::string_view text, std::string_view name,
                                 std::string_view raw);

// Takes a text made in pieces, in order; an error stops the making.
using Emit = std::function<Error(std::string_view piece)>;

// layout for texts too large to hold twice, appended to buf: whenever buf
// grows past 64 KiB it is handed to emit and emptied, so buf ends with the
// last part not yet handed on. On error, what was handed on is not taken back: the text
// must be known valid or the receiver must be able to drop it.
Error emitLayout(std::string& buf, std::string_view raw, int depth, const Emit& emit);

}  // namespace yav::json
