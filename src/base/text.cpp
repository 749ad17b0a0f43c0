#include "base/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace yav::text {
namespace {

struct Range16 {
  std::uint16_t lo, hi;
};
struct Range32 {
  std::uint32_t lo, hi;
};
// Code points lo, lo+stride, ..., hi map to themselves plus delta.
struct CaseRun {
  std::uint32_t lo, hi;
  std::int32_t delta;
  std::uint8_t stride;
};
// Code points lo..hi have the canonical combining class ccc.
struct ClassRange16 {
  std::uint16_t lo, hi;
  std::uint8_t ccc;
};
struct ClassRange32 {
  std::uint32_t lo, hi;
  std::uint8_t ccc;
};
// The canonical decomposition mapping of cp: first, then second unless that
// is 0. Either may decompose further.
struct Decomposition16 {
  std::uint16_t cp, first, second;
};
struct Decomposition32 {
  std::uint32_t cp, first, second;
};

#include "unicode_tables.inc"

// The range that holds cp, or nullptr.
template <class R, std::size_t N>
const R* findRange(const R (&table)[N], char32_t cp) {
  auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                             [](const R& r, char32_t c) { return r.hi < c; });
  return it != std::end(table) && it->lo <= cp ? it : nullptr;
}

template <class R, std::size_t N>
bool inRanges(const R (&table)[N], char32_t cp) {
  return findRange(table, cp) != nullptr;
}

template <std::size_t N>
char32_t mapRune(const CaseRun (&table)[N], char32_t cp) {
  auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                             [](const CaseRun& r, char32_t c) { return r.hi < c; });
  if (it == std::end(table) || cp < it->lo || (cp - it->lo) % it->stride != 0) return cp;
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + it->delta);
}

constexpr char32_t kMaxRune = 0x10FFFF;

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kHex[(v >> shift) & 0xF]);
}

std::string mapString(std::string_view s, char32_t (*f)(char32_t)) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(f(b)));
      ++i;
      continue;
    }
    Rune r = decodeRune(s, i);
    appendRune(out, f(r.cp));
    i += r.size;
  }
  return out;
}

// decodeRune, also telling in matched how many bytes at s[i] begin a valid
// sequence (at least one): of a damaged sequence, that many bytes are one
// fault to a decoder that follows the WHATWG Encoding Standard.
Rune decodeCounting(std::string_view s, std::size_t i, std::size_t& matched) {
  const Rune bad{kReplacement, 1};
  matched = 1;
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t left = s.size() - i;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };

  // The bounds on the second byte are what reject overlong forms (E0 80..9F,
  // F0 80..8F), surrogates (ED A0..BF) and values past U+10FFFF (F4 90..).
  std::size_t size;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad;
  }
  if (left < 2 || at(1) < lo || at(1) > hi) return bad;
  matched = 2;
  if (size == 2) return {static_cast<char32_t>((b0 & 0x1F) << 6 | (at(1) & 0x3F)), 2};
  if (left < 3 || !isContinuation(at(2))) return bad;
  matched = 3;
  if (size == 3) {
    return {static_cast<char32_t>((b0 & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F)), 3};
  }
  if (left < 4 || !isContinuation(at(3))) return bad;
  matched = 4;
  return {static_cast<char32_t>((b0 & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 |
                                (at(3) & 0x3F)),
          4};
}

}  // namespace

Rune decodeRune(std::string_view s, std::size_t i) {
  std::size_t matched;
  return decodeCounting(s, i, matched);
}

Rune decodeRuneAsWeb(std::string_view s, std::size_t i) {
  std::size_t matched;
  Rune r = decodeCounting(s, i, matched);
  if (r.cp == kReplacement && r.size == 1) r.size = matched;
  return r;
}

void appendRune(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp > kMaxRune || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) {
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : decodeRune(s, i).size;
  }
  return n;
}

char32_t toUpper(char32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
  return mapRune(kUpper, cp);
}

char32_t toLower(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  return mapRune(kLower, cp);
}

char32_t foldCase(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  return mapRune(kFold, cp);
}

std::string toLower(std::string_view s) {
  return mapString(s, static_cast<char32_t (*)(char32_t)>(&toLower));
}

std::string lowerFirst(std::string_view s) {
  if (s.empty()) return {};
  Rune first = decodeRune(s, 0);
  std::string out;
  if (first.cp == 0xFFFD && first.size == 1) return std::string(s);
  appendRune(out, toLower(first.cp));
  out.append(s.substr(first.size));
  return out;
}

std::string toUpper(std::string_view s) {
  return mapString(s, static_cast<char32_t (*)(char32_t)>(&toUpper));
}

// Simple case folding maps every member of an equivalence class to one
// member of that class, so comparing the folded forms is the same as asking
// whether the two characters lie in one folding orbit (K, k and the Kelvin
// sign; ß and ẞ; σ, ς and Σ), while İ and ı, which fold only to themselves,
// stay apart from i and I.
bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    Rune ra = decodeRune(a, i);
    Rune rb = decodeRune(b, j);
    i += ra.size;
    j += rb.size;
    if (ra.cp != rb.cp && foldCase(ra.cp) != foldCase(rb.cp)) return false;
  }
  return i == a.size() && j == b.size();
}

bool isSpace(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  return inRanges(kSpace, cp);
}

bool isPrint(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  if (cp < 0x10000) return inRanges(kPrint16, cp);
  return cp <= kMaxRune && inRanges(kPrint32, cp);
}

std::string_view withoutByteOrderMark(std::string_view s, bool* marked) {
  const bool has = s.starts_with(kByteOrderMark);
  if (marked != nullptr) *marked = has;
  return has ? s.substr(kByteOrderMark.size()) : s;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    Rune r = decodeRune(s, start);
    if (!isSpace(r.cp)) break;
    start += r.size;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Step back to the byte that would start the last character; a space is
    // always a complete, valid encoding, so anything else ends the trim.
    std::size_t pos = end - 1;
    while (pos > start && end - pos < 4 && isContinuation(static_cast<unsigned char>(s[pos]))) {
      --pos;
    }
    Rune r = decodeRune(s.substr(0, end), pos);
    if (pos + r.size != end || !isSpace(r.cp)) break;
    end = pos;
  }
  return s.substr(start, end - start);
}

namespace {

// The escaping of quote() and visible(); quoting also escapes `"` and `\`.
void appendEscaped(std::string& out, std::string_view s, bool quoting) {
  for (std::size_t i = 0; i < s.size();) {
    Rune r = decodeRune(s, i);
    if (r.cp == kReplacement && r.size == 1) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    i += r.size;
    char32_t cp = r.cp;
    if (quoting && (cp == '"' || cp == '\\')) {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (isPrint(cp)) {
      appendRune(out, cp);
      continue;
    }
    switch (cp) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (cp < 0x80) {
          out += "\\x";
          appendHex(out, cp, 2);
        } else if (cp < 0x10000) {
          out += "\\u";
          appendHex(out, cp, 4);
        } else {
          out += "\\U";
          appendHex(out, cp, 8);
        }
    }
  }
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  appendEscaped(out, s, true);
  out.push_back('"');
  return out;
}

std::string visible(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendEscaped(out, s, false);
  return out;
}

std::string Arg::str() const {
  if (auto s = std::get_if<std::string>(&v_)) return *s;
  return std::to_string(std::get<long long>(v_));
}

namespace {

const char* typeName(const Arg& a) {
  return std::holds_alternative<std::string>(a.value()) ? "string" : "int";
}

// "%!c(type=value)": what a verb that does not fit its value turns into.
void appendBadVerb(std::string& out, std::string_view verb, const Arg& a) {
  out += "%!";
  out += verb;
  out += '(';
  out += typeName(a);
  out += '=';
  out += a.str();
  out += ')';
}

}  // namespace

std::string format(std::string_view fmt, const std::vector<Arg>& args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size();) {
    std::size_t pct = fmt.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, pct - i));
    i = pct + 1;
    if (i == fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    // The verb is a whole character, so a stray "%é" reports "é" and not
    // half of its encoding.
    Rune r = decodeRune(fmt, i);
    std::string verb;
    appendRune(verb, r.cp);
    i += r.size;

    if (r.cp == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) {
      out += "%!" + verb + "(MISSING)";
      continue;
    }
    const Arg& a = args[next++];
    bool isText = std::holds_alternative<std::string>(a.value());
    switch (r.cp) {
      case 's':
      case 'v':
      case 'w':  // the wrapping itself is wrapWithText's job; here only the text counts
        out += a.str();
        break;
      case 'q':
        out += quote(a.str());
        break;
      case 'd':
        if (isText) {
          appendBadVerb(out, verb, a);
        } else {
          out += a.str();
        }
        break;
      default:
        appendBadVerb(out, verb, a);
    }
  }
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += typeName(args[k]);
      out += '=';
      out += args[k].str();
    }
    out += ')';
  }
  return out;
}

std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    if (end == std::string_view::npos) end = s.size();
    out.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  std::size_t total = parts.empty() ? 0 : sep.size() * (parts.size() - 1);
  for (const std::string& p : parts) total += p.size();
  out.reserve(total);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(sep);
    out += parts[i];
  }
  return out;
}

namespace {

// One character of a run being normalized, with its canonical combining class.
struct RunChar {
  char32_t cp;
  std::uint8_t ccc;
};

// Hangul syllables are L V or L V T jamo, numbered arithmetically.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

std::uint8_t combiningClass(char32_t cp) {
  if (cp < 0x80) return 0;
  if (cp < 0x10000) {
    const ClassRange16* r = findRange(kCombining16, cp);
    return r ? r->ccc : 0;
  }
  const ClassRange32* r = findRange(kCombining32, cp);
  return r ? r->ccc : 0;
}

template <class D, std::size_t N>
const D* findDecomposition(const D (&table)[N], char32_t cp) {
  auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                             [](const D& d, char32_t c) { return d.cp < c; });
  return it != std::end(table) && it->cp == cp ? it : nullptr;
}

// Appends the full canonical decomposition of cp.
void decompose(char32_t cp, std::vector<RunChar>& out) {
  if (cp < 0x80) {
    out.push_back({cp, 0});
    return;
  }
  if (cp - kSBase < kSCount) {
    char32_t s = cp - kSBase;
    out.push_back({kLBase + s / kNCount, 0});
    out.push_back({kVBase + s % kNCount / kTCount, 0});
    if (s % kTCount != 0) out.push_back({kTBase + s % kTCount, 0});
    return;
  }
  // The 32-bit table also holds the few BMP characters that decompose to
  // characters outside it.
  char32_t first = 0, second = 0;
  const Decomposition16* d16 = cp < 0x10000 ? findDecomposition(kDecompose16, cp) : nullptr;
  if (d16) {
    first = d16->first;
    second = d16->second;
  } else if (const Decomposition32* d = findDecomposition(kDecompose32, cp)) {
    first = d->first;
    second = d->second;
  }
  if (first == 0) {
    out.push_back({cp, combiningClass(cp)});
    return;
  }
  decompose(first, out);
  if (second != 0) decompose(second, out);
}

template <class D, std::size_t N, std::size_t M>
char32_t findComposite(const D (&decompositions)[N], const std::uint16_t (&composites)[M],
                       char32_t first, char32_t second) {
  using Pair = std::pair<char32_t, char32_t>;
  auto pairOf = [&](std::uint16_t i) {
    return Pair(decompositions[i].first, decompositions[i].second);
  };
  const Pair key(first, second);
  auto it = std::lower_bound(std::begin(composites), std::end(composites), key,
                             [&](std::uint16_t i, const Pair& k) { return pairOf(i) < k; });
  return it != std::end(composites) && pairOf(*it) == key ? decompositions[*it].cp : 0;
}

// The primary composite of a starter and the character after it, or 0.
char32_t compose(char32_t first, char32_t second) {
  if (second < 0x80) return 0;
  if (first - kLBase < kLCount && second - kVBase < kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  if (first - kSBase < kSCount && (first - kSBase) % kTCount == 0 &&
      second - (kTBase + 1) < kTCount - 1) {
    return first + (second - kTBase);
  }
  if (first < 0x10000 && second < 0x10000) {
    return findComposite(kDecompose16, kCompose16, first, second);
  }
  return findComposite(kDecompose32, kCompose32, first, second);
}

// Puts the decomposed run in canonical order, composes it and appends the
// result; the run is left empty.
void composeRun(std::vector<RunChar>& run, std::string& out) {
  if (run.empty()) return;
  auto byClass = [](const RunChar& a, const RunChar& b) { return a.ccc < b.ccc; };
  for (auto it = run.begin(); it != run.end();) {
    auto end = std::find_if(it, run.end(), [](const RunChar& c) { return c.ccc == 0; });
    if (!std::is_sorted(it, end, byClass)) std::stable_sort(it, end, byClass);
    it = end == run.end() ? end : end + 1;
  }

  // A character joins the last starter unless something between them is
  // another starter or has a class at least its own. A run that opens with
  // a non-starter has no starter until its first one.
  std::size_t starter = 0, kept = 1;
  int lastClass = run[0].ccc == 0 ? 0 : 256;
  for (std::size_t i = 1; i < run.size(); ++i) {
    RunChar c = run[i];
    if (lastClass < c.ccc || lastClass == 0) {
      if (char32_t composite = compose(run[starter].cp, c.cp)) {
        run[starter].cp = composite;
        continue;
      }
    }
    if (c.ccc == 0) starter = kept;
    lastClass = c.ccc;
    run[kept++] = c;
  }
  for (std::size_t i = 0; i < kept; ++i) appendRune(out, run[i].cp);
  run.clear();
}

}  // namespace

std::string toNFC(std::string_view s) {
  auto notAscii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  auto firstNonAscii = std::find_if(s.begin(), s.end(), notAscii);
  if (firstNonAscii == s.end()) return std::string(s);

  // ASCII is made of starters that neither decompose nor compose with what
  // precedes them, so everything before the last ASCII character ahead of the
  // first other byte is final, and each later ASCII character ends a run.
  std::size_t i = static_cast<std::size_t>(firstNonAscii - s.begin());
  if (i > 0) --i;
  std::string out(s.substr(0, i));
  out.reserve(s.size());
  std::vector<RunChar> run;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      composeRun(run, out);
      run.push_back({b, 0});
      ++i;
      continue;
    }
    Rune r = decodeRune(s, i);
    if (r.cp == kReplacement && r.size == 1) {
      composeRun(run, out);
      out.push_back(s[i]);
      ++i;
      continue;
    }
    decompose(r.cp, run);
    i += r.size;
  }
  composeRun(run, out);
  return out;
}

std::string hexEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) appendHex(out, b, 2);
  return out;
}

std::optional<std::string> hexDecode(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int hi = value(digits[i]), lo = value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  std::uint32_t v = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=') {
      if (i + 2 < text.size()) return std::nullopt;
      continue;
    }
    const char* at = std::strchr(kBase64, c);
    if (at == nullptr || c == '\0') return std::nullopt;
    v = (v << 6) | static_cast<std::uint32_t>(at - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace yav::text
