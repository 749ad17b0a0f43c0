#include "base/json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "base/text.hpp"

namespace yav::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Eight bytes at a time, in a plain 64-bit word, which every processor the
// builds target reads in one step: a large config is mostly indentation,
// looked at a byte at a time otherwise.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

std::uint64_t wordAt(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

bool spacesOnly(std::string_view run) {
  std::size_t i = 0;
  for (; i + 8 <= run.size(); i += 8) {
    if (wordAt(run.data() + i) != kOnes * ' ') return false;
  }
  for (; i < run.size(); ++i) {
    if (run[i] != ' ') return false;
  }
  return true;
}

// Indentation is most of a laid-out file, so this loop is hot.
std::size_t skipSpace(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  while (i < n && isSpace(s[i])) {
    ++i;
    while (i + 8 <= n && wordAt(s.data() + i) == kOnes * ' ') i += 8;
  }
  return i;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The offending byte as it appears in an error text; bytes that would not
// print (or would garble the line) are shown as escapes.
std::string quoteChar(unsigned char c) {
  switch (c) {
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    case '\b':
      return "'\\b'";
    case '\f':
      return "'\\f'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string{'\'', static_cast<char>(c), '\''};
  return std::string{'\'', '\\', 'x', kHex[c >> 4], kHex[c & 0xf], '\''};
}

Error syntaxError(std::string text, std::size_t offset) {
  return makeError<SyntaxError>(std::move(text), offset);
}

Error unexpectedEnd(std::size_t offset) {
  return syntaxError("unexpected end of JSON input", offset);
}

Error invalidChar(std::string_view s, std::size_t i, std::string_view context) {
  std::string text = "invalid character ";
  text += quoteChar(static_cast<unsigned char>(s[i]));
  text += ' ';
  text += context;
  text += " at offset ";
  text += std::to_string(i);
  return syntaxError(std::move(text), i);
}

// Each lexer below starts at the token's first byte and, on success, leaves
// end just past its last byte. They stop at the first byte that cannot belong
// to the token, so what follows is judged by the caller's grammar state.

// Sixteen bytes at a time, in the compilers' vector type, which GCC and Clang
// give as SSE2 or NEON on every processor the builds target: string content
// is most of a config's bytes.
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);

Lanes lanesAt(const char* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first lane of m (each lane all ones or zero) that is set, or kLanes.
template <class Mask>
std::size_t firstSet(Mask m) {
  static_assert(sizeof m == kLanes);
  // The first byte of a word is its lowest, so the lowest bit found names it.
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t lo, hi;
  std::memcpy(&lo, &m, sizeof lo);
  std::memcpy(&hi, reinterpret_cast<const char*>(&m) + sizeof lo, sizeof hi);
  if (lo) return static_cast<std::size_t>(std::countr_zero(lo)) / 8;
  if (hi) return sizeof lo + static_cast<std::size_t>(std::countr_zero(hi)) / 8;
  return kLanes;
}

// The first byte at or after i that stop holds for, or the end of s. stop is
// written once for both a byte and sixteen lanes of them.
template <class Stop>
std::size_t findFrom(std::string_view s, std::size_t i, Stop stop) {
  const std::size_t n = s.size();
  for (; i + kLanes <= n; i += kLanes) {
    const std::size_t at = firstSet(stop(lanesAt(s.data() + i)));
    if (at < kLanes) return i + at;
  }
  while (i < n && !stop(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// The first byte at or after j that ends a run of plain string content: the
// quote, the backslash and the control characters, which may not stand raw
// in a string; with separators also the byte E2, with which U+2028 and
// U+2029 begin.
template <bool separators = false>
std::size_t stringStopFrom(std::string_view s, std::size_t j) {
  return findFrom(s, j, [](auto b) {
    auto stop = (b < 0x20) | (b == '"') | (b == '\\');
    if constexpr (separators) stop |= b == 0xE2;
    return stop;
  });
}

// True when the bytes at s[i] are U+2028 or U+2029.
bool isLineSeparator(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
         static_cast<unsigned char>(s[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8;
}

// With separator, also tells whether the string holds a raw U+2028 or
// U+2029 (by setting it; it is never cleared).
Error lexString(std::string_view s, std::size_t i, std::size_t& end, bool* separator = nullptr) {
  const std::size_t n = s.size();
  std::size_t j = i + 1;
  for (;;) {
    j = separator ? stringStopFrom<true>(s, j) : stringStopFrom(s, j);
    if (j >= n) return unexpectedEnd(n);
    const auto c = static_cast<unsigned char>(s[j]);
    if (c == '"') {
      end = j + 1;
      return {};
    }
    if (c == '\\') {
      ++j;
      if (j >= n) return unexpectedEnd(n);
      switch (s[j]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          ++j;
          break;
        case 'u':
          ++j;
          for (int k = 0; k < 4; ++k, ++j) {
            if (j >= n) return unexpectedEnd(n);
            if (hexValue(s[j]) < 0) {
              return invalidChar(s, j, "in \\u hexadecimal character escape");
            }
          }
          break;
        default:
          return invalidChar(s, j, "in string escape code");
      }
      continue;
    }
    if (c < 0x20) return invalidChar(s, j, "in string literal");
    if (separator && isLineSeparator(s, j)) *separator = true;
    ++j;
  }
}

Error lexNumber(std::string_view s, std::size_t i, std::size_t& end) {
  const std::size_t n = s.size();
  std::size_t j = i;
  if (s[j] == '-') ++j;
  if (j >= n) return unexpectedEnd(n);
  if (s[j] == '0') {
    ++j;
  } else if (s[j] >= '1' && s[j] <= '9') {
    while (j < n && isDigit(s[j])) ++j;
  } else {
    return invalidChar(s, j, "in numeric literal");
  }
  if (j < n && s[j] == '.') {
    ++j;
    if (j >= n) return unexpectedEnd(n);
    if (!isDigit(s[j])) return invalidChar(s, j, "after decimal point in numeric literal");
    while (j < n && isDigit(s[j])) ++j;
  }
  if (j < n && (s[j] == 'e' || s[j] == 'E')) {
    ++j;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    if (j >= n) return unexpectedEnd(n);
    if (!isDigit(s[j])) return invalidChar(s, j, "in exponent of numeric literal");
    while (j < n && isDigit(s[j])) ++j;
  }
  end = j;
  return {};
}

Error lexLiteral(std::string_view s, std::size_t i, std::string_view word, std::size_t& end) {
  const std::size_t n = s.size();
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (i + k >= n) return unexpectedEnd(n);
    if (s[i + k] != word[k]) {
      std::string context = "in literal ";
      context += word;
      context += " (expecting ";
      context += quoteChar(static_cast<unsigned char>(word[k]));
      context += ')';
      return invalidChar(s, i + k, context);
    }
  }
  end = i + word.size();
  return {};
}

// The string, number or literal at s[i]; separator as for lexString.
Error lexScalar(std::string_view s, std::size_t i, std::size_t& end, bool* separator = nullptr) {
  const char c = s[i];
  if (c == '"') return lexString(s, i, end, separator);
  if (c == '-' || isDigit(c)) return lexNumber(s, i, end);
  if (c == 't') return lexLiteral(s, i, "true", end);
  if (c == 'f') return lexLiteral(s, i, "false", end);
  if (c == 'n') return lexLiteral(s, i, "null", end);
  return invalidChar(s, i, "looking for beginning of value");
}

enum class Tok { BeginObject, EndObject, BeginArray, EndArray, Colon, Comma, Key, Scalar };

// Walks text as one JSON value and hands every token to sink.token(tok, begin,
// end, level), where level counts the containers around the token (a
// container's own brackets stand at the level outside it). The walk keeps its
// own stack of open containers instead of recursing, so hostile nesting costs
// heap memory bounded by kMaxDepth, never the call stack. On error the sink
// has seen a prefix of the tokens and its output must be dropped.
template <class Sink>
Error walk(std::string_view s, Sink& sink) {
  enum class State {
    Value,
    KeyOrEnd,
    Key,
    Colon,
    CommaOrObjectEnd,
    ValueOrEnd,
    CommaOrArrayEnd,
    Done
  };
  std::string open;  // '{' or '[' per open container
  State state = State::Value;
  const std::size_t n = s.size();
  std::size_t i = 0;

  auto afterValue = [&] {
    if (open.empty()) {
      state = State::Done;
    } else {
      state = open.back() == '{' ? State::CommaOrObjectEnd : State::CommaOrArrayEnd;
    }
  };
  auto close = [&](Tok tok) {
    open.pop_back();
    sink.token(tok, i, i + 1, static_cast<int>(open.size()));
    ++i;
    afterValue();
  };

  for (;;) {
    i = skipSpace(s, i);
    if (i >= n) {
      if (state == State::Done) return {};
      return unexpectedEnd(n);
    }
    const char c = s[i];
    switch (state) {
      case State::Done:
        return invalidChar(s, i, "after top-level value");
      case State::KeyOrEnd:
      case State::Key: {
        if (c == '}' && state == State::KeyOrEnd) {
          close(Tok::EndObject);
          continue;
        }
        if (c != '"') return invalidChar(s, i, "looking for beginning of object key string");
        std::size_t end = 0;
        if (Error err = lexString(s, i, end)) return err;
        sink.token(Tok::Key, i, end, static_cast<int>(open.size()));
        i = end;
        state = State::Colon;
        continue;
      }
      case State::Colon:
        if (c != ':') return invalidChar(s, i, "after object key");
        sink.token(Tok::Colon, i, i + 1, static_cast<int>(open.size()));
        ++i;
        state = State::Value;
        continue;
      case State::CommaOrObjectEnd:
      case State::CommaOrArrayEnd: {
        const bool inObject = state == State::CommaOrObjectEnd;
        if (c == ',') {
          sink.token(Tok::Comma, i, i + 1, static_cast<int>(open.size()));
          ++i;
          state = inObject ? State::Key : State::Value;
          continue;
        }
        if (inObject && c == '}') {
          close(Tok::EndObject);
          continue;
        }
        if (!inObject && c == ']') {
          close(Tok::EndArray);
          continue;
        }
        return invalidChar(s, i, inObject ? "after object key:value pair" : "after array element");
      }
      case State::ValueOrEnd:
        if (c == ']') {
          close(Tok::EndArray);
          continue;
        }
        break;
      case State::Value:
        break;
    }

    // A value starts here.
    if (c == '{' || c == '[') {
      const int level = static_cast<int>(open.size());
      open.push_back(c);
      if (open.size() > static_cast<std::size_t>(kMaxDepth)) {
        return syntaxError("exceeded max depth at offset " + std::to_string(i), i);
      }
      sink.token(c == '{' ? Tok::BeginObject : Tok::BeginArray, i, i + 1, level);
      ++i;
      state = c == '{' ? State::KeyOrEnd : State::ValueOrEnd;
      continue;
    }
    std::size_t end = 0;
    if (Error err = lexScalar(s, i, end)) return err;
    sink.token(Tok::Scalar, i, end, static_cast<int>(open.size()));
    i = end;
    afterValue();
  }
}

struct NullSink {
  void token(Tok, std::size_t, std::size_t, int) {}
};

// One UTF-8 codec for the whole program: a damaged sequence turns into one
// U+FFFD per byte, and what cannot be encoded is written as U+FFFD.
using text::appendRune;
using text::decodeRune;
using text::Rune;

// The four hex digits at s[i]; the token has been validated.
char32_t hex4(std::string_view s, std::size_t i) {
  char32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 4) | static_cast<char32_t>(hexValue(s[i + k]));
  return v;
}

bool hasEscapeAt(std::string_view s, std::size_t i) {
  return i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u';
}

// The three bytes UTF-8 would give a surrogate code unit, as WTF-8 keeps
// one that stands alone.
void appendSurrogate(std::string& out, char32_t unit) {
  out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
  out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

// Whether the bytes at s[i] are a surrogate as appendSurrogate writes it.
bool isSurrogateAt(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED &&
         static_cast<unsigned char>(s[i + 1]) >= 0xA0 &&
         (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

// The code unit of the surrogate at s[i] (isSurrogateAt holds).
char32_t surrogateAt(std::string_view s, std::size_t i) {
  return 0xD000 | (static_cast<char32_t>(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
         (static_cast<unsigned char>(s[i + 2]) & 0x3F);
}

// Decodes a string token that lexString has accepted. As a name, the text
// is what JSON.parse reads (see decodeName); otherwise each fault is a
// U+FFFD of its own.
std::string unquote(std::string_view tok, bool asName = false) {
  std::string out;
  out.reserve(tok.size());
  const std::size_t last = tok.size() - 1;  // the closing quote
  std::size_t i = 1;
  while (i < last) {
    const auto c = static_cast<unsigned char>(tok[i]);
    if (c == '\\') {
      const char e = tok[i + 1];
      i += 2;
      switch (e) {
        case 'b':
          out.push_back('\b');
          continue;
        case 'f':
          out.push_back('\f');
          continue;
        case 'n':
          out.push_back('\n');
          continue;
        case 'r':
          out.push_back('\r');
          continue;
        case 't':
          out.push_back('\t');
          continue;
        case 'u':
          break;
        default:  // " \ /
          out.push_back(e);
          continue;
      }
      char32_t cp = hex4(tok, i);
      i += 4;
      if (cp >= 0xD800 && cp <= 0xDFFF) {
        // Only a high half followed at once by an escaped low half makes a
        // character; anything else leaves the next escape to stand alone.
        if (cp <= 0xDBFF && hasEscapeAt(tok, i)) {
          const char32_t low = hex4(tok, i + 2);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          } else {
            cp = 0xFFFD;
          }
        } else {
          cp = 0xFFFD;
        }
        if (cp == 0xFFFD && asName) {
          appendSurrogate(out, hex4(tok, i - 4));
          continue;
        }
      }
      appendRune(out, cp);
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::string_view content = tok.substr(0, last);
    const Rune r = asName ? text::decodeRuneAsWeb(content, i) : decodeRune(content, i);
    if (r.cp == 0xFFFD && (r.size == 1 || asName)) {
      appendRune(out, 0xFFFD);
    } else {
      out.append(tok.substr(i, r.size));
    }
    i += r.size;
  }
  return out;
}

}  // namespace

// Copies a string token unchanged, except that raw U+2028 and U+2029 become
// escapes: JavaScript once treated them as line ends inside string literals.
void appendStringToken(std::string& out, std::string_view tok) {
  std::size_t from = 0;
  // Both characters start with the byte E2, which is rare enough in real text
  // that searching for it beats looking at every byte.
  for (std::size_t i = tok.find('\xE2'); i != std::string_view::npos; i = tok.find('\xE2', i)) {
    if (!isLineSeparator(tok, i)) {
      ++i;
      continue;
    }
    out.append(tok.substr(from, i - from));
    out += "\\u202";
    out.push_back(kHex[static_cast<unsigned char>(tok[i + 2]) & 0xF]);
    i += 3;
    from = i;
  }
  out.append(tok.substr(from));
}

namespace {

// What stands before each token of a layout: nothing, one space (after a
// colon), or a line break and the indentation of the token's level. The one
// set of rules both for laying a text out and for telling whether a text is
// laid out already.
class LayoutRules {
 public:
  struct Gap {
    bool space = false;
    bool newline = false;
    std::size_t indent = 0;  // spaces after the line break
  };

  explicit LayoutRules(int depth) : depth_(std::clamp(depth, 0, kMaxDepth)) {}

  Gap before(Tok tok) {
    const bool closing = tok == Tok::EndObject || tok == Tok::EndArray;
    Gap gap;
    if (afterComma_) gap = lineAt(depth_);
    gap.space = afterColon_;
    // An opening bracket breaks the line only once something follows it, so
    // an empty container stays on one line as {} or [].
    if (pendingBreak_) {
      pendingBreak_ = false;
      if (!closing) gap = lineAt(++depth_);
    } else if (closing) {
      gap = lineAt(--depth_);
    }
    afterComma_ = tok == Tok::Comma;
    afterColon_ = tok == Tok::Colon;
    pendingBreak_ = tok == Tok::BeginObject || tok == Tok::BeginArray;
    return gap;
  }

 private:
  static Gap lineAt(int depth) { return {false, true, static_cast<std::size_t>(depth) * 2}; }

  int depth_;
  bool pendingBreak_ = false;
  bool afterComma_ = false;
  bool afterColon_ = false;
};

bool hasLineSeparator(std::string_view tok) {
  for (std::size_t i = tok.find('\xE2'); i != std::string_view::npos; i = tok.find('\xE2', i + 1)) {
    if (isLineSeparator(tok, i)) return true;
  }
  return false;
}

class LayoutSink {
 public:
  LayoutSink(std::string_view s, int depth, std::string& out, const Emit* emit)
      : s_(s), rules_(depth), out_(out), emit_(emit) {}

  void token(Tok tok, std::size_t begin, std::size_t end, int) {
    put(tok, begin, end);
    if (emit_ && out_.size() >= kPiece) {
      // The walk goes on to its end either way; after a failed emit only the
      // first error counts and nothing more is handed on.
      if (!emitErr_) emitErr_ = (*emit_)(out_);
      out_.clear();
    }
  }

  Error emitError() const { return emitErr_; }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  void put(Tok tok, std::size_t begin, std::size_t end) {
    const LayoutRules::Gap gap = rules_.before(tok);
    if (gap.space) out_.push_back(' ');
    if (gap.newline) {
      out_.push_back('\n');
      out_.append(gap.indent, ' ');
    }
    const std::string_view text = s_.substr(begin, end - begin);
    if ((tok == Tok::Key || tok == Tok::Scalar) && s_[begin] == '"') {
      appendStringToken(out_, text);
    } else {
      out_.append(text);
    }
  }

  std::string_view s_;
  LayoutRules rules_;
  std::string& out_;
  const Emit* emit_;
  Error emitErr_;
};

// Collects the members of a top-level object as written; other kinds are
// only noted.
class MemberSink {
 public:
  explicit MemberSink(std::string_view s) : s_(s) {}

  void token(Tok tok, std::size_t begin, std::size_t end, int level) {
    if (!seenFirst_) {
      seenFirst_ = true;
      first_ = tok;
      firstByte_ = s_[begin];
    }
    // An array's elements come as members without names.
    if ((first_ != Tok::BeginObject && first_ != Tok::BeginArray) || level != 1) return;
    switch (tok) {
      case Tok::Key:
        key_ = s_.substr(begin, end - begin);
        break;
      case Tok::BeginObject:
      case Tok::BeginArray:
        valueBegin_ = begin;
        break;
      case Tok::EndObject:
      case Tok::EndArray:
        members_.emplace_back(key_, s_.substr(valueBegin_, end - valueBegin_));
        break;
      case Tok::Scalar:
        members_.emplace_back(key_, s_.substr(begin, end - begin));
        break;
      case Tok::Colon:
      case Tok::Comma:
        break;
    }
  }

  Tok first() const { return first_; }
  char firstByte() const { return firstByte_; }
  Members take() { return std::move(members_); }

 private:
  std::string_view s_;
  bool seenFirst_ = false;
  Tok first_ = Tok::Scalar;
  char firstByte_ = 0;
  std::string_view key_;
  std::size_t valueBegin_ = 0;
  Members members_;
};

// MemberSink for the members of a top-level object that also tells which
// raw values stand in the text exactly as a layout at depth 1 writes them.
class LaidOutSink {
 public:
  explicit LaidOutSink(std::string_view s) : s_(s), members_(s) {}

  void token(Tok tok, std::size_t begin, std::size_t end, int level) {
    members_.token(tok, begin, end, level);
    if (level == 1 && tok == Tok::Colon) {
      rules_ = LayoutRules(1);
      inValue_ = true;
      valueBegin_ = kNone;
      return;
    }
    if (!inValue_) return;
    const LayoutRules::Gap gap = rules_.before(tok);
    if (valueBegin_ == kNone) {
      valueBegin_ = begin;
      laidOut_ = true;
    } else if (laidOut_) {
      laidOut_ = gapIs(gap, prevEnd_, begin);
    }
    prevEnd_ = end;
    if (level == 1 && (tok == Tok::Scalar || tok == Tok::EndObject || tok == Tok::EndArray)) {
      // Outside strings a valid text has no byte above 0x7F, so a line
      // separator anywhere in the value is one a layout escapes.
      if (laidOut_ && !hasLineSeparator(s_.substr(valueBegin_, end - valueBegin_))) {
        laidOutValues_.insert(s_.data() + valueBegin_);
      }
      inValue_ = false;
    }
  }

  MemberSink& members() { return members_; }
  std::set<const char*> takeLaidOut() { return std::move(laidOutValues_); }

 private:
  static constexpr std::size_t kNone = std::string_view::npos;

  bool gapIs(const LayoutRules::Gap& gap, std::size_t from, std::size_t to) const {
    const std::size_t n = to - from;
    if (gap.space) return n == 1 && s_[from] == ' ';
    if (!gap.newline) return n == 0;
    // The walk passed over white space alone here, so a run of the right
    // length after the line break is all spaces unless it holds a tab or a
    // carriage return.
    return n == gap.indent + 1 && s_[from] == '\n' && spacesOnly(s_.substr(from + 1, gap.indent));
  }

  std::string_view s_;
  MemberSink members_;
  LayoutRules rules_{1};
  bool inValue_ = false;
  bool laidOut_ = false;
  std::size_t valueBegin_ = kNone;
  std::size_t prevEnd_ = 0;
  std::set<const char*> laidOutValues_;
};

// A recognizer for the members of a top-level object whose values stand as
// a layout at depth 1 writes them, which is how Claude Code and yav both
// write a config: it checks each byte once, expecting the white space the
// layout puts, with none of the walk's per-token bookkeeping. What it
// accepts is valid JSON; on anything else it gives up, and the walk judges
// the text instead, so the two can never disagree about what is valid.
class QuickLaidOut {
 public:
  explicit QuickLaidOut(std::string_view s) : s_(s), n_(s.size()) {}

  // Whether the text is such an object; then its members are known and,
  // when asked for, which values are laid out (all but those with a raw line
  // separator).
  bool read(Members& members, std::set<const char*>* laidOut = nullptr) {
    std::size_t i = skipSpace(s_, 0);
    if (i >= n_ || s_[i] != '{') return false;
    i = skipSpace(s_, i + 1);
    if (i < n_ && s_[i] == '}') return skipSpace(s_, i + 1) == n_;
    for (;;) {
      const std::size_t nameBegin = i;
      if (i >= n_ || s_[i] != '"' || (i = string(i)) == kNo) return false;
      const std::string_view name = s_.substr(nameBegin, i - nameBegin);
      i = skipSpace(s_, i);
      if (i >= n_ || s_[i] != ':') return false;
      const std::size_t begin = skipSpace(s_, i + 1);
      separator_ = false;
      if ((i = value(begin, 1)) == kNo) return false;
      members.emplace_back(name, s_.substr(begin, i - begin));
      if (laidOut && !separator_) laidOut->insert(s_.data() + begin);
      i = skipSpace(s_, i);
      if (i < n_ && s_[i] == ',') {
        i = skipSpace(s_, i + 1);
        continue;
      }
      if (i >= n_ || s_[i] != '}') return false;
      return skipSpace(s_, i + 1) == n_;
    }
  }

 private:
  static constexpr std::size_t kNo = std::string_view::npos;
  // Deeper values are left to the walk, which needs no call stack for them.
  static constexpr int kDeepest = 64;

  // Just past the value at i, a layout at level; kNo when it is not one.
  std::size_t value(std::size_t i, int level) {
    if (i >= n_) return kNo;
    if (s_[i] == '{' || s_[i] == '[') return container(i, level);
    std::size_t end = 0;
    return lexScalar(s_, i, end, &separator_) ? kNo : end;
  }

  std::size_t container(std::size_t i, int level) {
    const bool object = s_[i] == '{';
    const char close = object ? '}' : ']';
    if (i + 1 < n_ && s_[i + 1] == close) return i + 2;
    if (level >= kDeepest) return kNo;
    const auto inner = static_cast<std::size_t>(level + 1) * 2;
    const auto outer = static_cast<std::size_t>(level) * 2;
    for (++i;;) {
      if ((i = line(i, inner)) == kNo) return kNo;
      if (object) {
        if (s_[i] != '"' || (i = string(i)) == kNo) return kNo;
        if (i + 2 > n_ || s_[i] != ':' || s_[i + 1] != ' ') return kNo;
        i += 2;
      }
      if ((i = value(i, level + 1)) == kNo || i >= n_) return kNo;
      if (s_[i] == ',') {
        ++i;
        continue;
      }
      if ((i = line(i, outer)) == kNo || s_[i] != close) return kNo;
      return i + 1;
    }
  }

  // Past a line break and indent spaces at i, with a byte after them.
  std::size_t line(std::size_t i, std::size_t indent) const {
    if (i + indent + 1 >= n_ || s_[i] != '\n' || !spacesOnly(s_.substr(i + 1, indent))) {
      return kNo;
    }
    return i + indent + 1;
  }

  // Just past the string at i; kNo when it is not a valid one.
  std::size_t string(std::size_t i) {
    std::size_t end = 0;
    return lexString(s_, i, end, &separator_) ? kNo : end;
  }

  std::string_view s_;
  std::size_t n_;
  bool separator_ = false;  // the value being read holds a raw line separator
};

// Decimal exponent of the leading significant digit of a valid number token,
// saturated so that absurd exponents cannot overflow. Only its sign matters:
// it tells an overflow from an underflow.
long long magnitude(std::string_view tok) {
  std::size_t i = tok[0] == '-' ? 1 : 0;
  long long intDigits = 0;
  long long firstNonZero = -1;  // position counted from the first digit
  long long pos = 0;
  while (i < tok.size() && isDigit(tok[i])) {
    if (firstNonZero < 0 && tok[i] != '0') firstNonZero = pos;
    ++intDigits;
    ++pos;
    ++i;
  }
  if (i < tok.size() && tok[i] == '.') {
    ++i;
    while (i < tok.size() && isDigit(tok[i])) {
      if (firstNonZero < 0 && tok[i] != '0') firstNonZero = pos;
      ++pos;
      ++i;
    }
  }
  long long exp = 0;
  if (i < tok.size() && (tok[i] == 'e' || tok[i] == 'E')) {
    ++i;
    bool negative = false;
    if (tok[i] == '+' || tok[i] == '-') negative = tok[i++] == '-';
    constexpr long long kCap = 1'000'000'000'000LL;
    for (; i < tok.size(); ++i) {
      if (exp < kCap) exp = exp * 10 + (tok[i] - '0');
    }
    if (negative) exp = -exp;
  }
  if (firstNonZero < 0) return 0;
  return intDigits - firstNonZero + exp;
}

// std::from_chars for a floating-point value, where the standard library has
// it. libc++ (which the macOS build uses) has it only for integers; there
// strtod reads the text instead, the same way in the "C" locale that yav
// never leaves, and its range errors are told as from_chars tells them.
template <class Float>
std::from_chars_result parseFloat(const char* first, const char* last, Float& value) {
  if constexpr (requires { std::from_chars(first, last, value); }) {
    return std::from_chars(first, last, value);
  } else {
    const std::string text(first, last);  // strtod needs the closing NUL
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    std::from_chars_result r{first + (end - text.c_str()), std::errc()};
    if (end == text.c_str()) {
      r.ec = std::errc::invalid_argument;
    } else if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) {
      r.ec = std::errc::result_out_of_range;
    } else {
      value = static_cast<Float>(parsed);
    }
    return r;
  }
}

const char* kindName(Tok first, char firstByte) {
  switch (first) {
    case Tok::BeginArray:
      return "array";
    case Tok::Scalar:
      if (firstByte == '"') return "string";
      if (firstByte == 't' || firstByte == 'f') return "boolean";
      return "number";
    default:
      return "value";
  }
}

}  // namespace

std::string SyntaxError::message() const {
  return text;
}

Error validate(std::string_view text) {
  NullSink sink;
  return walk(text, sink);
}

Kind kindOf(std::string_view raw) {
  const std::size_t i = skipSpace(raw, 0);
  if (i == raw.size()) return Kind::Null;
  switch (raw[i]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
      return Kind::True;
    case 'f':
      return Kind::False;
    case 'n':
      return Kind::Null;
    default:
      return Kind::Number;
  }
}

Result<Object> decodeObject(std::string_view text) {
  auto [view, err] = decodeObjectView(text);
  if (err) return {{}, err};
  Object obj;
  for (const auto& [name, raw] : view) obj.emplace_hint(obj.end(), name, raw);
  return {std::move(obj), {}};
}

namespace {

// The members a walk with sink found, by decodeMembers's rules.
Result<Members> objectMembers(MemberSink& sink) {
  if (sink.first() == Tok::BeginObject) return {sink.take(), {}};
  if (sink.first() == Tok::Scalar && sink.firstByte() == 'n') return {};
  return {{},
          newError(std::string("cannot decode ") + kindName(sink.first(), sink.firstByte()) +
                   " into an object")};
}

// Named as JSON.parse names them, where the last of a name wins; with
// names, also the token each name was last written with.
ObjectView viewOf(const Members& members, NameTokens* names = nullptr) {
  ObjectView obj;
  for (const auto& [name, raw] : members) {
    std::string key = unquote(name, true);
    if (names) names->insert_or_assign(key, name);
    obj.insert_or_assign(std::move(key), raw);
  }
  return obj;
}

}  // namespace

Result<ObjectView> decodeObjectView(std::string_view text) {
  auto [members, err] = decodeMembers(text);
  if (err) return {{}, err};
  return {viewOf(members), {}};
}

Result<LaidOutObject> decodeObjectLaidOut(std::string_view text) {
  Members quick;
  std::set<const char*> quickLaidOut;
  LaidOutObject object;
  if (QuickLaidOut(text).read(quick, &quickLaidOut)) {
    object.members = viewOf(quick, &object.names);
    object.laidOut = std::move(quickLaidOut);
    return {std::move(object), {}};
  }
  LaidOutSink sink(text);
  if (Error err = walk(text, sink)) return {{}, err};
  auto [members, err] = objectMembers(sink.members());
  if (err) return {{}, err};
  object.members = viewOf(members, &object.names);
  object.laidOut = sink.takeLaidOut();
  return {std::move(object), {}};
}

namespace {

constexpr std::size_t kNotSkimmed = std::string_view::npos;

// Just past the string that opens at i; a quote is escaped when an odd run
// of backslashes stands before it.
std::size_t skimString(std::string_view t, std::size_t i) {
  for (++i;;) {
    const std::size_t at = findFrom(t, i, [](auto b) { return b == '"'; });
    if (at == t.size()) return kNotSkimmed;
    std::size_t slashes = 0;
    while (at - slashes > i && t[at - slashes - 1] == '\\') ++slashes;
    i = at + 1;
    if (slashes % 2 == 0) return i;
  }
}

// Just past the value that starts at i.
std::size_t skimValue(std::string_view t, std::size_t i) {
  if (i >= t.size()) return kNotSkimmed;
  if (t[i] == '"') return skimString(t, i);
  if (t[i] != '{' && t[i] != '[') {
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isSpace(t[i])) ++i;
    return i;
  }
  // Only quotes and brackets matter inside a container; '[' and ']' differ
  // from '{' and '}' in one bit alone.
  auto marks = [](auto b) { return (b == '"') | ((b | 0x20) == '{') | ((b | 0x20) == '}'); };
  int depth = 0;
  while ((i = findFrom(t, i, marks)) < t.size()) {
    switch (t[i]) {
      case '"':
        i = skimString(t, i);
        if (i == kNotSkimmed) return i;
        continue;
      case '{':
      case '[':
        ++depth;
        break;
      default:
        if (--depth == 0) return i + 1;
        break;
    }
    ++i;
  }
  return kNotSkimmed;
}

}  // namespace

Error skimMembers(std::string_view text,
                  const std::function<void(std::string_view name, std::string_view raw)>& each) {
  // A config as Claude Code writes it is read checked faster than skimmed.
  if (Members quick; QuickLaidOut(text).read(quick)) {
    for (const auto& [name, raw] : quick) each(name, raw);
    return {};
  }
  auto bad = [] { return newError("not a JSON object"); };
  std::size_t i = skipSpace(text, 0);
  if (text.substr(i, 4) == "null") return {};
  if (i >= text.size() || text[i] != '{') return bad();
  i = skipSpace(text, i + 1);
  if (i < text.size() && text[i] == '}') return {};
  while (i < text.size() && text[i] == '"') {
    std::size_t nameEnd = skimString(text, i);
    if (nameEnd == kNotSkimmed) break;
    std::string_view name = text.substr(i, nameEnd - i);
    i = skipSpace(text, nameEnd);
    if (i >= text.size() || text[i] != ':') break;
    std::size_t begin = skipSpace(text, i + 1);
    std::size_t end = skimValue(text, begin);
    if (end == kNotSkimmed) break;
    each(name, text.substr(begin, end - begin));
    i = skipSpace(text, end);
    if (i < text.size() && text[i] == '}') return {};
    if (i >= text.size() || text[i] != ',') break;
    i = skipSpace(text, i + 1);
  }
  return bad();
}

Result<ObjectView> skimObjectView(std::string_view text) {
  ObjectView obj;
  bool badName = false;
  Error err = skimMembers(text, [&](std::string_view name, std::string_view raw) {
    // The skim passed over the name by its quotes alone, and unquote reads
    // escapes as a checked token has them: a \u at the end would take it past
    // the text.
    std::optional<std::string> decoded = decodeName(name);
    if (!decoded) {
      badName = true;
      return;
    }
    obj.insert_or_assign(std::move(*decoded), raw);
  });
  if (err) return {{}, err};
  if (badName) return {{}, newError("not a JSON object")};
  return {std::move(obj), {}};
}

Result<Members> decodeMembers(std::string_view text) {
  if (Members quick; QuickLaidOut(text).read(quick)) return {std::move(quick), {}};
  MemberSink sink(text);
  if (Error err = walk(text, sink)) return {{}, err};
  return objectMembers(sink);
}

Result<std::vector<std::string_view>> decodeElements(std::string_view text) {
  MemberSink sink(text);
  if (Error err = walk(text, sink)) return {{}, err};
  if (sink.first() != Tok::BeginArray) {
    return {{},
            newError(std::string("cannot decode ") + kindName(sink.first(), sink.firstByte()) +
                     " into an array")};
  }
  std::vector<std::string_view> elements;
  for (const auto& [name, raw] : sink.take()) elements.push_back(raw);
  return {std::move(elements), {}};
}

namespace {

std::optional<std::string> decodeToken(std::string_view raw, bool asName) {
  if (raw.empty() || raw[0] != '"') return std::nullopt;
  std::size_t end = 0;
  if (lexString(raw, 0, end) || end != raw.size()) return std::nullopt;
  return unquote(raw, asName);
}

}  // namespace

std::optional<std::string> decodeString(std::string_view raw) {
  return decodeToken(raw, false);
}

std::optional<std::string> decodeName(std::string_view raw) {
  return decodeToken(raw, true);
}

std::optional<double> decodeNumber(std::string_view raw) {
  if (raw.empty() || !(raw[0] == '-' || isDigit(raw[0]))) return std::nullopt;
  std::size_t end = 0;
  if (lexNumber(raw, 0, end) || end != raw.size()) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = parseFloat(raw.data(), raw.data() + raw.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold rounds to zero, as any JSON reader does; too large to
    // hold has no value at all.
    if (magnitude(raw) > 0) return std::nullopt;
    return raw[0] == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != raw.data() + raw.size() || std::isinf(value)) {
    return std::nullopt;
  }
  return value;
}

namespace {

// encodeString; as a name, with a lone surrogate as decodeName keeps it.
std::string encodeText(std::string_view text, bool asName) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '"':
          out += "\\\"";
          continue;
        case '\\':
          out += "\\\\";
          continue;
        case '\b':
          out += "\\b";
          continue;
        case '\f':
          out += "\\f";
          continue;
        case '\n':
          out += "\\n";
          continue;
        case '\r':
          out += "\\r";
          continue;
        case '\t':
          out += "\\t";
          continue;
        default:
          break;
      }
      if (c < 0x20) {
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
      } else {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    const Rune r = decodeRune(text, i);
    if (asName && isSurrogateAt(text, i)) {
      out += "\\u";
      const char32_t unit = surrogateAt(text, i);
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
      i += 3;
      continue;
    }
    if (r.cp == 0xFFFD && r.size == 1) {
      out += "\\ufffd";
    } else if (r.cp == 0x2028 || r.cp == 0x2029) {
      out += "\\u202";
      out.push_back(kHex[r.cp & 0xF]);
    } else {
      out.append(text.substr(i, r.size));
    }
    i += r.size;
  }
  out.push_back('"');
  return out;
}

}  // namespace

std::string encodeString(std::string_view text) {
  return encodeText(text, false);
}

std::string encodeName(std::string_view name) {
  return encodeText(name, true);
}

Result<std::string> layout(std::string_view raw, int depth) {
  std::string out;
  LayoutSink sink(raw, depth, out, nullptr);
  if (Error err = walk(raw, sink)) return {{}, err};
  return {std::move(out), {}};
}

Error emitLayout(std::string& buf, std::string_view raw, int depth, const Emit& emit) {
  LayoutSink sink(raw, depth, buf, &emit);
  if (Error err = walk(raw, sink)) return err;
  return sink.emitError();
}

namespace {

// How a hand-written object lays out its members.
struct Style {
  std::string newline;  // "" for an object on one line
  std::string indent;   // one level
  std::string colon;    // between a name and its value
  std::string comma;    // between members of an object on one line
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// raw, a valid value, as it would be written at depth in style.
std::string styled(std::string_view raw, const Style& style, int depth) {
  Kind kind = kindOf(raw);
  if (kind != Kind::Object && kind != Kind::Array) return std::string(raw);
  std::vector<std::string> parts;
  if (kind == Kind::Object) {
    for (const auto& [name, value] : decodeMembers(raw).value) {
      parts.push_back(std::string(name) + style.colon + styled(value, style, depth + 1));
    }
  } else {
    for (std::string_view value : decodeElements(raw).value) {
      parts.push_back(styled(value, style, depth + 1));
    }
  }
  const char* brackets = kind == Kind::Object ? "{}" : "[]";
  std::string out(1, brackets[0]);
  if (!parts.empty() && style.newline.empty()) {
    out += text::join(parts, style.comma);
  } else if (!parts.empty()) {
    const std::string inner = style.newline + repeat(style.indent, depth + 1);
    out += inner + text::join(parts, "," + inner) + style.newline + repeat(style.indent, depth);
  }
  out += brackets[1];
  return out;
}

}  // namespace

Result<std::string> appendMember(std::string_view text, std::string_view name,
                                 std::string_view raw) {
  if (Error err = validate(raw)) return {{}, err};
  auto [members, err] = decodeMembers(text);
  if (err) return {{}, err};
  // null, which reads as an empty object, is written as one.
  const std::size_t open = text.find_first_of("{n");
  const bool null = text[open] == 'n';
  auto offset = [&](std::string_view part) {
    return static_cast<std::size_t>(part.data() - text.data());
  };
  auto between = [&](std::size_t from, std::size_t to) {
    return std::string(text.substr(from, to - from));
  };

  Style style{text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n", "  ", ": ", ", "};
  std::string out;
  std::size_t resume;
  if (members.empty()) {
    out = between(0, open) + "{" + style.newline + style.indent + encodeString(name) + style.colon +
          styled(raw, style, 1) + style.newline + "}";
    resume = null ? open + 4 : text.rfind('}') + 1;
  } else {
    const auto& [firstName, firstValue] = members.front();
    const std::size_t firstEnd = offset(firstValue) + firstValue.size();
    const std::string lead = between(open + 1, offset(firstName));
    style.colon = between(offset(firstName) + firstName.size(), offset(firstValue));
    const std::string sep =
        members.size() > 1 ? between(firstEnd, offset(members[1].first)) : "," + lead;
    const std::size_t lastLine = lead.rfind('\n');
    if (lastLine == std::string::npos) {
      style.newline.clear();
      style.comma = sep;
    } else {
      style.indent = lead.substr(lastLine + 1);
    }
    const std::string_view lastValue = members.back().second;
    resume = offset(lastValue) + lastValue.size();
    out = between(0, resume) + sep + encodeString(name) + style.colon + styled(raw, style, 1);
  }
  out.append(text.substr(resume));
  return {std::move(out), {}};
}

std::string stringOf(std::string_view raw) {
  if (kindOf(raw) != Kind::String) return {};
  return decodeString(text::trimSpace(raw)).value_or("");
}

std::optional<double> numberOf(std::string_view raw) {
  if (kindOf(raw) != Kind::Number) return std::nullopt;
  return decodeNumber(text::trimSpace(raw));
}

ObjectView objectOf(std::string_view raw) {
  if (kindOf(raw) != Kind::Object) return {};
  auto [object, err] = decodeObjectView(raw);
  return err ? ObjectView() : std::move(object);
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) return;
  Open& in = open_.back();
  if (!in.empty) out_ += in.layout == Layout::Lines ? "," : ", ";
  if (in.layout == Layout::Lines) newLine(open_.size());
  in.empty = false;
}

void Writer::newLine(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

Writer& Writer::open(char bracket, Layout layout) {
  beforeValue();
  out_ += bracket;
  open_.push_back({true, layout});
  return *this;
}

Writer& Writer::close(char bracket) {
  const Open was = open_.back();
  open_.pop_back();
  if (was.layout == Layout::Lines && !was.empty) newLine(open_.size());
  out_ += bracket;
  return *this;
}

Writer& Writer::beginObject(Layout layout) {
  return open('{', layout);
}

Writer& Writer::endObject() {
  return close('}');
}

Writer& Writer::beginArray(Layout layout) {
  return open('[', layout);
}

Writer& Writer::endArray() {
  return close(']');
}

Writer& Writer::key(std::string_view name) {
  beforeValue();
  out_ += encodeString(name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

Writer& Writer::string(std::string_view text) {
  beforeValue();
  out_ += encodeString(text);
  return *this;
}

Writer& Writer::number(double v) {
  beforeValue();
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(ec == std::errc() ? std::string_view(buf, static_cast<std::size_t>(end - buf))
                                : std::string_view("0"));
  return *this;
}

Writer& Writer::integer(std::int64_t v) {
  beforeValue();
  out_ += std::to_string(v);
  return *this;
}

Writer& Writer::boolean(bool v) {
  beforeValue();
  out_ += v ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

Writer& Writer::stringOrNull(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

}  // namespace yav::json
