#include "base/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using yav::json::Kind;
using yav::json::kMaxDepth;
using yav::json::SyntaxError;

// The three UTF-8 bytes of U+FFFD. Being a std::string rather than a literal, it can be joined
// with + in the tables below.
const std::string kFFFD = "\xEF\xBF\xBD";

// n must not be negative: the cast to std::size_t would turn -1 into an enormous reservation. Zero
// gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---------------------------------------------------------------------------
// validate

TEST(JsonValidate, AcceptsEveryGrammarForm) {
  const std::vector<std::string> valid = {
      "0",
      "-0",
      "1.0e+2",
      "1E-7",
      "-12.5E10",
      "0.5e-0",
      "123456789012345678901234567890",
      "1e400",  // syntax only; the range is decodeNumber's concern
      "true",
      "false",
      "null",
      R"("")",
      R"("\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00 \uDEAD \uABCD")",
      " \t\r\n{}\n",
      "[]",
      "[ \n ]",
      "{ }",
      R"({"a":[1,{"b":null}],"c":"","":0})",
      R"({"a":1,"a":2})",
      "[1,[2,[3,[]]],{}]",
      "\"\xff\xfe not UTF-8 \xC0\x80\"",  // bytes >= 0x80 pass as they are
      "\"\x7f\"",
      "\"h\xC3\xA9 \xE2\x80\xA8\"",
  };
  for (const auto& text : valid) {
    EXPECT_FALSE(yav::json::validate(text)) << text;
  }
}

// Offsets are zero-based byte positions of the offending byte. When the text ends too early there
// is no such byte, so the offset is the length of the text, as in 4 for an unclosed "abc, and the
// message leaves the number out.
TEST(JsonValidate, RejectsWithTextAndOffset) {
  struct Case {
    std::string text;
    std::string message;
    std::size_t offset;
  };
  // A leading zero ends the number, so in 01 the 1 is reported as text after a complete value, not
  // as a bad digit. A byte that is not printable ASCII is shown as \n, \t or two hex digits. The
  // NUL case needs the s suffix, because a plain literal would be cut at the NUL when converted to
  // std::string.
  const std::vector<Case> cases = {
      // empty, white space only, end in the middle of a value
      {"", "unexpected end of JSON input", 0},
      {" \t\r\n", "unexpected end of JSON input", 4},
      {"[", "unexpected end of JSON input", 1},
      {R"({"a")", "unexpected end of JSON input", 4},
      {R"({"a":)", "unexpected end of JSON input", 5},
      {R"("abc)", "unexpected end of JSON input", 4},
      {R"("\u12)", "unexpected end of JSON input", 5},
      {"tru", "unexpected end of JSON input", 3},
      {"-", "unexpected end of JSON input", 1},
      {"1.", "unexpected end of JSON input", 2},
      {"1e", "unexpected end of JSON input", 2},
      {"1e+", "unexpected end of JSON input", 3},
      // beginning of a value
      {"\xEF\xBB\xBF{}", R"(invalid character '\xef' looking for beginning of value at offset 0)",
       0},
      {"+1", "invalid character '+' looking for beginning of value at offset 0", 0},
      {".5", "invalid character '.' looking for beginning of value at offset 0", 0},
      {"'a'", R"(invalid character '\'' looking for beginning of value at offset 0)", 0},
      {"True", "invalid character 'T' looking for beginning of value at offset 0", 0},
      {"\v1", R"(invalid character '\x0b' looking for beginning of value at offset 0)", 0},
      {"\x7f", R"(invalid character '\x7f' looking for beginning of value at offset 0)", 0},
      {"\xC2\xA0"
       "1",
       R"(invalid character '\xc2' looking for beginning of value at offset 0)", 0},
      {"[1,]", "invalid character ']' looking for beginning of value at offset 3", 3},
      {R"({"a":})", "invalid character '}' looking for beginning of value at offset 5", 5},
      // trailing garbage and second values
      {"{} x", "invalid character 'x' after top-level value at offset 3", 3},
      {"1 2", "invalid character '2' after top-level value at offset 2", 2},
      {"01", "invalid character '1' after top-level value at offset 1", 1},
      {"-01", "invalid character '1' after top-level value at offset 2", 2},
      {"falsey", "invalid character 'y' after top-level value at offset 5", 5},
      {"{}}", "invalid character '}' after top-level value at offset 2", 2},
      // numbers
      {"-a", "invalid character 'a' in numeric literal at offset 1", 1},
      {"-Infinity", "invalid character 'I' in numeric literal at offset 1", 1},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal at offset 2", 2},
      {"1ex", "invalid character 'x' in exponent of numeric literal at offset 2", 2},
      {"1e+-2", "invalid character '-' in exponent of numeric literal at offset 3", 3},
      // literals
      {"trux", "invalid character 'x' in literal true (expecting 'e') at offset 3", 3},
      {"nul1", "invalid character '1' in literal null (expecting 'l') at offset 3", 3},
      {"fAlse", "invalid character 'A' in literal false (expecting 'a') at offset 1", 1},
      // objects and arrays
      {R"({"a":1,})",
       "invalid character '}' looking for beginning of object key string at offset 7", 7},
      {"{1:2}", "invalid character '1' looking for beginning of object key string at offset 1", 1},
      {"{'a':2}",
       R"(invalid character '\'' looking for beginning of object key string at offset 1)", 1},
      {R"({"a" 1})", "invalid character '1' after object key at offset 5", 5},
      {R"({"a"=1})", "invalid character '=' after object key at offset 4", 4},
      {R"({"a":1 "b":2})", R"(invalid character '"' after object key:value pair at offset 7)", 7},
      {R"({"a":1])", "invalid character ']' after object key:value pair at offset 6", 6},
      {"[1 2]", "invalid character '2' after array element at offset 3", 3},
      {"[1}", "invalid character '}' after array element at offset 2", 2},
      // strings
      {"\"a\nb\"", R"(invalid character '\n' in string literal at offset 2)", 2},
      {"\"\t\"", R"(invalid character '\t' in string literal at offset 1)", 1},
      {"\"\0\""s, R"(invalid character '\x00' in string literal at offset 1)", 1},
      {R"("\x")", "invalid character 'x' in string escape code at offset 2", 2},
      {R"("\U0041")", "invalid character 'U' in string escape code at offset 2", 2},
      {R"("\u12g4")", R"(invalid character 'g' in \u hexadecimal character escape at offset 5)", 5},
  };
  for (const auto& c : cases) {
    yav::Error err = yav::json::validate(c.text);
    // ASSERT stops the test here, since the message and the kind looked up below mean nothing
    // without an error.
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.message(), c.message) << c.text;
    const auto* syntax = yav::asKind<SyntaxError>(err);
    ASSERT_NE(syntax, nullptr) << c.text;
    EXPECT_EQ(syntax->offset, c.offset) << c.text;
  }
}

// Strings are read eight bytes at a time: a byte that ends or breaks one
// counts wherever it falls in a word, and the bytes around the limits of
// what may stand raw in a string do not.
TEST(JsonValidate, EveryPlaceInAStringCounts) {
  for (std::size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    for (char stop : {'\x00', '\x01', '\x1f', '\n'}) {
      const std::string text = "\"" + before + stop + "bcdefghijklmnop\"";
      yav::Error err = yav::json::validate(text);
      const auto* syntax = yav::asKind<SyntaxError>(err);
      ASSERT_NE(syntax, nullptr) << static_cast<int>(stop);
      EXPECT_EQ(syntax->offset, at + 1) << static_cast<int>(stop);
    }
    for (char plain : {' ', '!', '#', '[', ']', '\x7f', '\x80', '\xff'}) {
      const std::string token = "\"" + before + plain + "bcdefghijklmnop\"";
      EXPECT_FALSE(yav::json::validate(token)) << static_cast<int>(plain);
      const std::string decoded =
          static_cast<unsigned char>(plain) < 0x80 ? std::string(1, plain) : kFFFD;
      EXPECT_EQ(yav::json::decodeString(token), before + decoded + "bcdefghijklmnop")
          << static_cast<int>(plain);
    }
    const std::string escaped = "\"" + before + "\\\"\\n\"";
    EXPECT_EQ(yav::json::decodeString(escaped), before + "\"\n");
    const std::string closed = "[\"" + before + "\",1]";
    EXPECT_FALSE(yav::json::validate(closed));
    EXPECT_EQ(yav::json::decodeElements(closed).value.at(0), "\"" + before + "\"");
  }
}

TEST(JsonValidate, DepthLimit) {
  // Exactly kMaxDepth levels are fine, for arrays and for objects.
  EXPECT_FALSE(yav::json::validate(repeat("[", kMaxDepth) + repeat("]", kMaxDepth)));
  // The innermost {} is a level of its own, so kMaxDepth - 1 wrappers around it make exactly
  // kMaxDepth.
  EXPECT_FALSE(
      yav::json::validate(repeat(R"({"a":)", kMaxDepth - 1) + "{}" + repeat("}", kMaxDepth - 1)));

  // The limit counts open containers, not containers seen: many deep
  // siblings one after another stay within it.
  const std::string deepSibling = repeat("[", kMaxDepth - 1) + repeat("]", kMaxDepth - 1);
  // The outer array adds one level to siblings that are kMaxDepth - 1 deep, so each of the three
  // touches the limit. A counter that failed to go down on a closing bracket would refuse the
  // second one.
  EXPECT_FALSE(
      yav::json::validate("[" + deepSibling + "," + deepSibling + "," + deepSibling + "]"));

  struct Case {
    std::string text;
    std::size_t offset;
  };
  // The offset is that of the bracket opening level kMaxDepth + 1. With one byte per level that is
  // index kMaxDepth; with the five bytes of {"a": per level it is 5 * kMaxDepth. In the last case
  // five bytes open two levels, so 25000 bytes open 10000. That literal therefore holds only while
  // kMaxDepth is 10000 and has to change along with it.
  const std::vector<Case> tooDeep = {
      {repeat("[", kMaxDepth + 1) + repeat("]", kMaxDepth + 1), kMaxDepth},
      {repeat(R"({"a":)", kMaxDepth) + "{}" + repeat("}", kMaxDepth), 5 * kMaxDepth},
      // A hostile file: no recursion, so no stack to run out of.
      {repeat("[", 1'000'000), kMaxDepth},
      {repeat(R"({"":[)", 500'000), 25000},
  };
  for (const auto& c : tooDeep) {
    yav::Error err = yav::json::validate(c.text);
    ASSERT_TRUE(err);
    // Unlike an early end of input, the depth error repeats its offset in the message, so both the
    // text and the field are checked.
    EXPECT_EQ(err.message(), "exceeded max depth at offset " + std::to_string(c.offset));
    const auto* syntax = yav::asKind<SyntaxError>(err);
    ASSERT_NE(syntax, nullptr);
    EXPECT_EQ(syntax->offset, c.offset);
  }
}

// White space before the value is skipped. Text holding no value at all, empty or blank, counts as
// Kind::Null, so the kind alone does not tell a missing value from a written null.
TEST(JsonKindOf, FirstByteDecides) {
  const std::vector<std::pair<std::string, Kind>> cases = {
      {"{}", Kind::Object},     {" \n\t{\"a\":1}", Kind::Object},
      {"[]", Kind::Array},      {"\"x\"", Kind::String},
      {"-1", Kind::Number},     {"0.5", Kind::Number},
      {"\r\ntrue", Kind::True}, {"false", Kind::False},
      {"null", Kind::Null},     {"", Kind::Null},
      {"  ", Kind::Null},
  };
  for (const auto& [raw, kind] : cases) EXPECT_EQ(yav::json::kindOf(raw), kind) << raw;
}

// ---------------------------------------------------------------------------
// decodeObject

TEST(JsonDecodeObject, KeepsRawValuesByteForByte) {
  // White space is placed around every kind of token to show where a raw value begins and ends:
  // what lies inside a container or string is kept, what lies around the value is dropped. From
  // "a" : [ 1 ,\t2 ] , the value is [ 1 ,\t2 ], tab included. Escapes and the invalid byte \xff
  // are also left unresolved.
  const std::string text =
      "\n{ \"a\" : [ 1 ,\t2 ] , \"b\":\"x\\u0041\\n\xff\" ,\"c\" :{ \"d\" : null, \"e\":{} }\r\n,"
      "\"num\":-1.50e+3,\"t\":true,\"f\" :false , \"n\":null,\"s\":\"\" }  ";
  auto [obj, err] = yav::json::decodeObject(text);
  ASSERT_FALSE(err) << err.message();
  const yav::json::Object want = {
      {"a", "[ 1 ,\t2 ]"},
      {"b", "\"x\\u0041\\n\xff\""},
      {"c", "{ \"d\" : null, \"e\":{} }"},
      {"num", "-1.50e+3"},
      {"t", "true"},
      {"f", "false"},
      {"n", "null"},
      {"s", "\"\""},
  };
  EXPECT_EQ(obj, want);
}

TEST(JsonDecodeObject, NamesAreDecodedAndTheLastRepeatWins) {
  // "a\u0062" and "ab" name the same member once decoded; nested members
  // never surface at the top.
  auto [obj, err] = yav::json::decodeObject(
      R"({"ab":1,"x":{"ab":"inner","y":[{"ab":0}]},"a\u0062":2,"\ud83d\ude00":"smile","":[],)"
      R"("q\"":3})");
  ASSERT_FALSE(err) << err.message();
  const yav::json::Object want = {
      {"ab", "2"},
      {"x", R"({"ab":"inner","y":[{"ab":0}]})"},
      {"\xF0\x9F\x98\x80", "\"smile\""},
      {"", "[]"},
      {"q\"", "3"},
  };
  EXPECT_EQ(obj, want);
}

TEST(JsonDecodeObject, MembersKeepOrderRepeatsAndRawNames) {
  auto [members, err] =
      yav::json::decodeMembers(R"( {"ab":1,"x":{"ab":"inner"},"a\u0062": [ 2 ],"ab":"last"} )");
  ASSERT_FALSE(err) << err.message();
  const yav::json::Members want = {
      {R"("ab")", "1"},
      {R"("x")", R"({"ab":"inner"})"},
      {R"("a\u0062")", "[ 2 ]"},
      {R"("ab")", R"("last")"},
  };
  EXPECT_EQ(members, want);
  // null and arrays are treated as decodeObject treats them: the first gives no members, the
  // second is an error.
  EXPECT_TRUE(yav::json::decodeMembers("null").value.empty());
  EXPECT_TRUE(yav::json::decodeMembers("[]").err);
}

TEST(JsonDecodeObject, NullAndEmptyObjectGiveNoMembers) {
  for (std::string text : {"null", " null\n", "{}", "{ \n }"}) {
    // null is not an error but an object without members, so a caller that must tell null from {}
    // cannot do so from this result.
    auto [obj, err] = yav::json::decodeObject(text);
    EXPECT_FALSE(err) << text;
    EXPECT_TRUE(obj.empty()) << text;
  }
}

TEST(JsonDecodeObject, OtherValuesAndBadTextAreErrors) {
  // The whole text has to be valid before its type matters. [1,] begins as an array, yet the
  // syntax error is reported and not the complaint about decoding an array.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "cannot decode array into an object"},
      {"[{\"a\":1}]", "cannot decode array into an object"},
      {"\"{}\"", "cannot decode string into an object"},
      {"12", "cannot decode number into an object"},
      {"true", "cannot decode boolean into an object"},
      {"false", "cannot decode boolean into an object"},
      // Invalid text is reported as such, even when it starts as an object.
      {"", "unexpected end of JSON input"},
      {"{\"a\":1", "unexpected end of JSON input"},
      {"{\"a\":1} {}", "invalid character '{' after top-level value at offset 8"},
      {"[1,]", "invalid character ']' looking for beginning of value at offset 3"},
  };
  for (const auto& [text, message] : cases) {
    auto [obj, err] = yav::json::decodeObject(text);
    ASSERT_TRUE(err) << text;
    EXPECT_EQ(err.message(), message) << text;
    // A failed decode hands back no members, not even those read before the error, as with {"a":1
    // where the first member was already complete.
    EXPECT_TRUE(obj.empty()) << text;
  }
  // Bad syntax can be told apart by its kind and not only by its message.
  auto [obj, err] = yav::json::decodeObject("{\"a\":1,}");
  EXPECT_NE(yav::asKind<SyntaxError>(err), nullptr);
}

// ---------------------------------------------------------------------------
// decodeString

// The fast reader splits an object as the full one does, escaped quotes,
// brackets inside strings and nesting included, and gives up on text it
// cannot split.
TEST(JsonSkim, SplitsAsTheFullReaderDoes) {
  for (const char* text : {
           R"({})",
           "null",
           R"( {"a": 1, "b": "x\"}{[", "c": {"d": [1, {"e": "\\"}], "f": "]"}, "g": true} )",
           R"({"q\"uote": "v\\\\", "a": [], "a": {"again": null}})",
           R"({"n": -1.5e+3,"s":"tab\there"  ,  "x":false})",
       }) {
    SCOPED_TRACE(text);
    // The full reader's result is the reference, so the skimmer has to agree on repeated names and
    // on names with escapes as well, not just on where values end.
    auto [full, err] = yav::json::decodeObjectView(text);
    ASSERT_FALSE(err);
    auto [skimmed, serr] = yav::json::skimObjectView(text);
    ASSERT_FALSE(serr);
    EXPECT_EQ(skimmed, full);
  }
  // The skimmer also refuses valid JSON that is neither an object nor null, such as [] and "s",
  // and brackets that close the wrong container, as in [1, 2}.
  for (const char* text : {"", "[]", "\"s\"", "{", R"({"a": 1)", R"({"a" 1})", R"({"a": "open)",
                           R"({"a": [1, 2})", R"({"a": 1,})", R"({a: 1})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(yav::json::skimObjectView(text).err);
  }
  std::vector<std::string> names;
  EXPECT_FALSE(yav::json::skimMembers(R"({"b": {"x": 1}, "a\u0041": 2})",
                                      [&](std::string_view name, std::string_view raw) {
                                        names.push_back(std::string(name) + "=" + std::string(raw));
                                      }));
  EXPECT_EQ(names, (std::vector<std::string>{R"("b"={"x": 1})", R"("a\u0041"=2)"}));
}

TEST(JsonDecodeString, ResolvesEscapesAndRepairsBadText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("")", ""},
      {R"("abc <&>")", "abc <&>"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", "\0"s},
      {R"("n\u0075ll")", "null"},
      // surrogate pairs, either letter case
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      // lone halves: each becomes U+FFFD and what follows stands alone
      {R"("\uD83D")", kFFFD},
      {R"("\uD83Dx")", kFFFD + "x"},
      {R"("\uDE00\uD83D")", kFFFD + kFFFD},
      {R"("\uDE00\uDE01")", kFFFD + kFFFD},
      {R"("\uD83D\uD83D\uDE00")", kFFFD + "\xF0\x9F\x98\x80"},
      {R"("\uD83D\u0041")", kFFFD + "A"},
      {R"("\uD83D\n")", kFFFD + "\n"},
      // valid UTF-8 passes, every invalid byte becomes one U+FFFD
      {"\"h\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD\"", "h\xC3\xA9 \xF0\x9F\x98\x80 " + kFFFD},
      {"\"a\xff"
       "b\"",
       "a" + kFFFD + "b"},
      {"\"\xE2\x82\"", kFFFD + kFFFD},
      {"\"\xC0\x80\"", kFFFD + kFFFD},
      {"\"\xED\xA0\x80\"", kFFFD + kFFFD + kFFFD},
      {"\"\xF4\x90\x80\x80\"", kFFFD + kFFFD + kFFFD + kFFFD},
      {"\"\xF0\x9F\x98\"", kFFFD + kFFFD + kFFFD},
  };
  for (const auto& [raw, want] : cases) {
    auto got = yav::json::decodeString(raw);
    ASSERT_TRUE(got.has_value()) << raw;
    EXPECT_EQ(*got, want) << raw;
  }
}

TEST(JsonDecodeName, TokensReadAlikeExactlyWhenJavaScriptReadsThemAlike) {
  // Pairs of name tokens, and whether JSON.parse gives them the same name
  // (as Node.js reads the text, damaged bytes included).
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {R"("oauth\u0041ccount")", R"("oauthAccount")", true},
      {R"("\ud800\udc00")", "\"\xF0\x90\x80\x80\"", true},
      {R"("\uD800\uDC00")", R"("\ud800\udc00")", true},
      {R"("\ud800\ud800\udc00")", "\"\\ud800\xF0\x90\x80\x80\"", true},
      {"\"a\x80\"", R"("a\ufffd")", true},
      {"\"a\x80\"", "\"a\xFF\"", true},
      {"\"x\xE2\x80\"", "\"x\xE2\"", true},
      // a lone surrogate is a code unit of its own
      {R"("a\udc00b")", R"("a\ufffdb")", false},
      {R"("\udc00")", R"("\ud800")", false},
      {R"("\udc00\ud800")", R"("\ud800\udc00")", false},
      {R"("\ud800")", "\"\xED\xA0\x80\"", false},
      // a damaged sequence is one U+FFFD for as much as could begin a character
      {"\"x\xE2\x80\"", "\"x\x80\x80\"", false},
      {"\"\xC0\x80\"", R"("\ufffd")", false},
  };
  for (const auto& [a, b, same] : cases) {
    SCOPED_TRACE(a + " " + b);
    auto na = yav::json::decodeName(a), nb = yav::json::decodeName(b);
    ASSERT_TRUE(na && nb);
    EXPECT_EQ(*na == *nb, same);
    // Written back, each reads as the same name again.
    for (const std::string& name : {*na, *nb}) {
      const std::string token = yav::json::encodeName(name);
      EXPECT_FALSE(yav::json::validate(token)) << token;
      EXPECT_EQ(yav::json::decodeName(token), name) << token;
    }
  }
  EXPECT_EQ(yav::json::encodeName(*yav::json::decodeName(R"("a\uDC00b\u0041")")), R"("a\udc00bA")");
  EXPECT_FALSE(yav::json::decodeName(R"("\u12")"));
}

TEST(JsonDecodeString, NotAStringToken) {
  // The argument has to be exactly one string token, so even a space before or after the quotes is
  // refused. Bad UTF-8 is repaired, but a malformed escape or a raw control character gives no
  // result at all.
  const std::vector<std::string> notStrings = {
      "",         "abc",       "\"abc",       " \"a\"", "\"a\" ", "\"a\"\"b\"", R"("\x")",
      "\"a\nb\"", R"("\u12")", R"("\u12g4")", "1",      "null",   "{}",         "[\"a\"]",
  };
  for (const auto& raw : notStrings) EXPECT_FALSE(yav::json::decodeString(raw)) << raw;
}

// ---------------------------------------------------------------------------
// decodeNumber

TEST(JsonDecodeNumber, Values) {
  // Range is judged on the final value, not on its parts: a 1 with 400 zeros is far beyond a
  // double, but e-100 brings it back to 1e300. Exponents of twenty digits do not fit in 64 bits
  // and still have to give zero when the value is tiny or the digits are all zero.
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one.
  const std::vector<std::pair<std::string, double>> cases = {
      {"0", 0.0},
      {"1.0e+2", 100.0},
      {"1E-7", 1e-7},
      {"-12.5", -12.5},
      {"1500.9", 1500.9},
      {"1700000000000", 1.7e12},
      {"9007199254740993", 9007199254740992.0},  // nearest double
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"1" + std::string(400, '0') + "e-100", 1e300},
      // Too small for a double rounds to zero, however it is written.
      {"1e-400", 0.0},
      {"0.000001e-99999999999999999999", 0.0},
      {"0e99999999999999999999", 0.0},
  };
  for (const auto& [raw, want] : cases) {
    auto got = yav::json::decodeNumber(raw);
    ASSERT_TRUE(got.has_value()) << raw;
    // EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place, so this does
    // not prove exact rounding.
    EXPECT_DOUBLE_EQ(*got, want) << raw;
  }
  // Negative zero compares equal to 0.0, so only signbit shows that the minus sign survived, both
  // when written and when reached by underflow.
  for (std::string raw : {"-0", "-1e-400"}) {
    auto got = yav::json::decodeNumber(raw);
    ASSERT_TRUE(got.has_value()) << raw;
    EXPECT_EQ(*got, 0.0) << raw;
    EXPECT_TRUE(std::signbit(*got)) << raw;
  }
}

TEST(JsonDecodeNumber, NotANumberOrOutOfRange) {
  // Overflow is refused although underflow gives zero; 1.8e308 lies just above the largest double,
  // about 1.798e308. Several of the other spellings, such as 0x10, inf, +1 and .5, are ones strtod
  // accepts, so a general number parser alone would let them through.
  const std::vector<std::string> rejected = {
      // out of range
      "1e400", "-1e400", "1.8e308", "1e99999999999999999999", "0.001e99999999999999999999",
      // not the grammar
      "", " 1", "1 ", "+1", ".5", "1.", "01", "1e", "0x10", "inf", "nan", "Infinity", "\"1\"",
      "1,2", "true"};
  for (const auto& raw : rejected) EXPECT_FALSE(yav::json::decodeNumber(raw)) << raw;
}

// ---------------------------------------------------------------------------
// encodeString

TEST(JsonEncodeString, EscapesOnlyWhatMustBe) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"<a & b> / 'x'", R"("<a & b> / 'x'")"},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1f\x0b"s + '\0', R"("\u0001\u001f\u000b\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\""},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c\xE2\x80\xA7",
       "\"a\\u2028b\\u2029c\xE2\x80\xA7\""},
      {"\xff", R"("\ufffd")"},
      {"\xE2\x80", R"("\ufffd\ufffd")"},
      {"a\xC0\x80"
       "b",
       R"("a\ufffd\ufffdb")"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(yav::json::encodeString(text), want) << text;
}

// The round trip holds for valid UTF-8 only, since an invalid byte comes back as U+FFFD. The x
// after each ASCII character shows that an escape takes in nothing of what follows it.
TEST(JsonEncodeString, DecodesBackToTheSameText) {
  std::vector<std::string> texts;
  for (int c = 0; c < 0x80; ++c) texts.push_back(std::string(1, static_cast<char>(c)) + "x");
  texts.push_back("line\xE2\x80\xA8sep \xF0\x9F\x98\x80 \"quoted\" back\\slash");
  for (const auto& text : texts) {
    const std::string encoded = yav::json::encodeString(text);
    EXPECT_FALSE(yav::json::validate(encoded)) << encoded;
    auto back = yav::json::decodeString(encoded);
    ASSERT_TRUE(back.has_value()) << encoded;
    EXPECT_EQ(*back, text);
  }
}

// ---------------------------------------------------------------------------
// layout

TEST(JsonLayout, NestedValueAtADepth) {
  // The depth shifts every line but the first, because the value is meant to follow text already
  // on its line. At depth 1 the members are indented by 2 * (1 + 1) = 4 spaces and the closing
  // brace by 2.
  auto [got, err] = yav::json::layout(R"({"b":[1, 2,{}],"a" : {"x":"<&>"}})", 1);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(got,
            "{\n"
            "    \"b\": [\n"
            "      1,\n"
            "      2,\n"
            "      {}\n"
            "    ],\n"
            "    \"a\": {\n"
            "      \"x\": \"<&>\"\n"
            "    }\n"
            "  }");
}

TEST(JsonLayout, Shapes) {
  struct Case {
    std::string raw;
    int depth;
    std::string want;
  };
  // Empty containers shrink to {} or [] whatever white space they held, and a scalar ignores the
  // depth. A negative depth counts as 0 and one that is too large as kMaxDepth, so the closing
  // bracket of the last case has 2 * kMaxDepth spaces before it and the element two more.
  const std::vector<Case> cases = {
      {" 1 ", 0, "1"},
      {"\t\"s\"\n", 5, "\"s\""},
      {"{ }", 0, "{}"},
      {"[ \r\n\t ]", 3, "[]"},
      {"[[],{ },[ [ ] ]]", 0, "[\n  [],\n  {},\n  [\n    []\n  ]\n]"},
      {"[[1,[2]]]", 0, "[\n  [\n    1,\n    [\n      2\n    ]\n  ]\n]"},
      {R"({"a":{"b":{}}})", 2, "{\n      \"a\": {\n        \"b\": {}\n      }\n    }"},
      {"\r\n{\r\n\t\"k\"\t:\t[ true ,false, null ]\r\n}\r\n", 0,
       "{\n  \"k\": [\n    true,\n    false,\n    null\n  ]\n}"},
      // Tokens stay as written: number spellings, escapes, member order,
      // punctuation inside strings, bytes that are not UTF-8.
      {R"([1.0e+2,-0,1E-7,"\u003c\/\"",{"z":1,"a":2},"a,b:{c}[d]"])", 0,
       "[\n  1.0e+2,\n  -0,\n  1E-7,\n  \"\\u003c\\/\\\"\",\n  {\n    \"z\": 1,\n    \"a\": 2\n  "
       "},\n  \"a,b:{c}[d]\"\n]"},
      {"[\"\xff\xC0\x80\"]", 0, "[\n  \"\xff\xC0\x80\"\n]"},
      // U+2028 and U+2029 become escapes, in names and values alike; their
      // neighbours U+2027 and U+202A do not.
      {"{\"\xE2\x80\xA8\":\"a\xE2\x80\xA9"
       "b\xE2\x80\xA7\xE2\x80\xAA\"}",
       0, "{\n  \"\\u2028\": \"a\\u2029b\xE2\x80\xA7\xE2\x80\xAA\"\n}"},
      // A depth out of range is brought into range rather than overflowing.
      {"[1]", -3, "[\n  1\n]"},
      {"[1]", std::numeric_limits<int>::max(),
       "[\n" + std::string(2 * kMaxDepth + 2, ' ') + "1\n" + std::string(2 * kMaxDepth, ' ') + "]"},
  };
  for (const auto& c : cases) {
    auto [got, err] = yav::json::layout(c.raw, c.depth);
    ASSERT_FALSE(err) << c.raw << ": " << err.message();
    EXPECT_EQ(got, c.want) << c.raw;
  }
}

TEST(JsonLayout, InvalidOrSeveralValuesAreErrors) {
  for (std::string raw : {"", "  ", "1 2", "{} {}", "[1,]", R"({"a" 1})", "\"\\x\"", "nul"}) {
    auto [got, err] = yav::json::layout(raw, 0);
    EXPECT_TRUE(err) << raw;
    // All of these failures carry the SyntaxError kind, including a second value after a complete
    // one.
    EXPECT_NE(yav::asKind<SyntaxError>(err), nullptr) << raw;
    EXPECT_TRUE(got.empty()) << raw;
  }
  // layout keeps the same nesting limit as validate: one level past kMaxDepth is an error.
  auto [got, err] = yav::json::layout(repeat("[", kMaxDepth + 1) + repeat("]", kMaxDepth + 1), 0);
  EXPECT_TRUE(err);
}

TEST(JsonLayout, IsStableAndClean) {
  const std::vector<std::string> inputs = {
      R"({"b":[1, 2,{}],"a" : {"x":"<&>"}})",
      "{\"\xE2\x80\xA8\":[\"\xE2\x80\xA9\",{\"\":{ }}, [ ] ,\"\\u2028\"]}",
      "[\n\t[ [ 1 ] , [ ] ] ,\r\n{\"k\" : { \"j\" : [ null ] } } ]",
      repeat("[", 300) + repeat("]", 300),
      "  \"plain\"  ",
  };
  for (const auto& in : inputs) {
    for (int depth : {0, 1, 4}) {
      auto [once, err1] = yav::json::layout(in, depth);
      ASSERT_FALSE(err1) << in;
      // Laying out the result again at the same depth must change nothing, so rewriting an
      // unchanged value leaves its bytes alone.
      auto [twice, err2] = yav::json::layout(once, depth);
      ASSERT_FALSE(err2) << once;
      EXPECT_EQ(twice, once) << in;
      // JSON strings cannot hold raw control characters, so a carriage return or tab in the result
      // could only be white space left over from the input.
      EXPECT_EQ(once.find('\r'), std::string::npos) << once;
      EXPECT_EQ(once.find('\t'), std::string::npos) << once;
      EXPECT_EQ(once.find(" \n"), std::string::npos) << once;
      EXPECT_NE(once.back(), ' ') << once;
    }
  }
}

// A text laid out in pieces is the same text as laid out whole, and a
// receiver's refusal stops the making with its own error.
TEST(JsonLayout, InPiecesGivesTheSameText) {
  std::string big = "{";
  for (int i = 0; i < 3000; ++i) {
    if (i) big += ",";
    big += "\"p" + std::to_string(i) + R"(":{"h":["text \u2028 <&>",1.5e3,{}],"t":[]})";
  }
  big += "}";
  for (const std::string& raw : {std::string("[1]"), big}) {
    auto [whole, err] = yav::json::layout(raw, 1);
    ASSERT_FALSE(err);
    std::string buf = "head ";
    std::string pieces;
    int calls = 0;
    // The text so far gathers in buf and is handed over in pieces; what remains at the end stays
    // in buf. What buf held before the call goes out first, which is why "head " leads the joined
    // text.
    ASSERT_FALSE(yav::json::emitLayout(buf, raw, 1, [&](std::string_view piece) {
      ++calls;
      pieces += piece;
      return yav::Error{};
    }));
    EXPECT_TRUE(pieces + buf == "head " + whole);
    // A short text never reaches the receiver at all, so the caller always has to write out buf
    // after a successful call.
    if (raw.size() < 100) {
      EXPECT_EQ(calls, 0);
    } else {
      EXPECT_GT(calls, 1);
    }
  }

  const yav::Error full = yav::newError("disk full");
  std::string buf;
  int calls = 0;
  // The first refusal ends the work: there is no second call, and the receiver's own error comes
  // back, still recognised by isError.
  yav::Error err = yav::json::emitLayout(buf, big, 0, [&](std::string_view) {
    ++calls;
    return full;
  });
  EXPECT_TRUE(yav::isError(err, full)) << err.message();
  EXPECT_EQ(calls, 1);
}

// A config file of a few megabytes must be read and rewritten in a blink.
// Processor time, not wall time, so that a busy machine does not fail it; the
// bound is loose enough for sanitizer builds, and anything quadratic would
// take hours.
TEST(JsonLayout, LargeConfigIsFast) {
  std::string text = "{";
  for (int i = 0; i < 14000; ++i) {
    if (i) text += ",";
    text += "\"project" + std::to_string(i) +
            R"(":{"history":[{"display":"some text \u00e9 \n with escapes","pasted":{}},)"
            R"(1.5e3,true,null],"allowedTools":[],"nested":{"a":{"b":{"c":[1,2,3]}}}})";
  }
  text += "}";
  // Guards the test itself: if the generated members were made shorter, the time limit below would
  // prove little.
  ASSERT_GT(text.size(), 2'000'000u);

  // The clock starts after the text is built and covers three passes: splitting the object, laying
  // out each member by itself, and laying out the whole.
  const std::clock_t start = std::clock();
  auto [obj, err] = yav::json::decodeObject(text);
  ASSERT_FALSE(err) << err.message();
  ASSERT_EQ(obj.size(), 14000u);
  std::size_t total = 0;
  for (const auto& [name, raw] : obj) {
    auto [laid, lerr] = yav::json::layout(raw, 1);
    ASSERT_FALSE(lerr);
    total += laid.size();
  }
  auto [whole, werr] = yav::json::layout(text, 0);
  ASSERT_FALSE(werr);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  // total leaves out the names and the outer braces, yet it must exceed the input, because the
  // line breaks and indentation added inside each value outweigh them.
  EXPECT_GT(total, text.size());
  EXPECT_GT(whole.size(), text.size());
  EXPECT_LT(seconds, 10.0);
}

}  // namespace

namespace {

TEST(JsonWriter, WritesOneLineWithTheSeparatorsAndNumbersOfOneKind) {
  yav::json::Writer w;
  w.beginObject().key("a").beginArray().endArray().key("b").beginObject().endObject();
  w.key("list").beginArray().integer(-3).number(12.3).number(0.1 + 0.2).boolean(false).null();
  w.beginObject().key("x\"y").string("\xC3\xA9\n").endObject().endArray();
  w.key("none").stringOrNull(std::nullopt).key("some").stringOrNull("s").endObject();
  EXPECT_EQ(w.text(),
            "{\"a\": [], \"b\": {}, \"list\": [-3, 12.3, 0.30000000000000004, false, null, "
            "{\"x\\\"y\": \"\xC3\xA9\\n\"}], \"none\": null, \"some\": \"s\"}");
  EXPECT_FALSE(yav::json::validate(w.text()));
}

TEST(JsonWriter, LaysOutAContainerALineAMemberWhereAsked) {
  using Layout = yav::json::Writer::Layout;
  yav::json::Writer w;
  w.beginObject(Layout::Lines).key("a").beginObject().key("x").integer(1).endObject();
  w.key("b").beginArray(Layout::Lines).integer(2).beginObject(Layout::Lines).endObject();
  w.endArray().key("c").beginArray().endArray().endObject();
  EXPECT_EQ(w.text(), "{\n  \"a\": {\"x\": 1},\n  \"b\": [\n    2,\n    {}\n  ],\n  \"c\": []\n}");
  EXPECT_FALSE(yav::json::validate(w.text()));
}

}  // namespace
