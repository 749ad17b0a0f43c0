#include "base/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace yav::text {
namespace {

std::string enc(char32_t cp) {
  std::string s;
  appendRune(s, cp);
  return s;
}

std::string hexCp(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

std::string hexOf(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : s) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// ---------------------------------------------------------------------------
// UTF-8 decoding and encoding

struct DecodeCase {
  const char* name;
  std::string bytes;
  char32_t cp;
  std::size_t size;
};

TEST(TextUtf8, DecodesValidAndRejectsInvalidForms) {
  const std::vector<DecodeCase> cases = {
      {"ascii", "A", 'A', 1},
      {"nul", std::string(1, '\0'), 0, 1},
      {"last one-byte", "\x7f", 0x7F, 1},
      {"first two-byte", "\xc2\x80", 0x80, 2},
      {"latin-1 e acute", "\xc3\xa9", 0xE9, 2},
      {"last two-byte", "\xdf\xbf", 0x7FF, 2},
      {"first three-byte", "\xe0\xa0\x80", 0x800, 3},
      {"vietnamese e circumflex acute", "\xe1\xba\xbf", 0x1EBF, 3},
      {"just below surrogates", "\xed\x9f\xbf", 0xD7FF, 3},
      {"just above surrogates", "\xee\x80\x80", 0xE000, 3},
      {"replacement char itself", "\xef\xbf\xbd", 0xFFFD, 3},
      {"last three-byte", "\xef\xbf\xbf", 0xFFFF, 3},
      {"first four-byte", "\xf0\x90\x80\x80", 0x10000, 4},
      {"emoji", "\xf0\x9f\x98\x80", 0x1F600, 4},
      {"last code point", "\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"stops after one character", "\xc3\xa9xyz", 0xE9, 2},

      {"lone continuation 80", "\x80", kReplacement, 1},
      {"lone continuation bf", "\xbf\x41", kReplacement, 1},
      {"truncated two-byte", "\xc3", kReplacement, 1},
      {"two-byte lead then ascii", "\xc3(", kReplacement, 1},
      {"truncated three-byte", "\xe1\xba", kReplacement, 1},
      {"three-byte with bad third", "\xe1\xba(", kReplacement, 1},
      {"truncated four-byte", "\xf0\x9f\x98", kReplacement, 1},
      {"four-byte with bad fourth", "\xf0\x9f\x98(", kReplacement, 1},
      {"overlong NUL c0 80", "\xc0\x80", kReplacement, 1},
      {"overlong c1 bf", "\xc1\xbf", kReplacement, 1},
      {"overlong three-byte", "\xe0\x80\x80", kReplacement, 1},
      {"overlong three-byte top", "\xe0\x9f\xbf", kReplacement, 1},
      {"overlong four-byte", "\xf0\x80\x80\x80", kReplacement, 1},
      {"overlong four-byte top", "\xf0\x8f\xbf\xbf", kReplacement, 1},
      {"first surrogate", "\xed\xa0\x80", kReplacement, 1},
      {"last surrogate", "\xed\xbf\xbf", kReplacement, 1},
      {"past U+10FFFF", "\xf4\x90\x80\x80", kReplacement, 1},
      {"lead f5", "\xf5\x80\x80\x80", kReplacement, 1},
      {"lead f8", "\xf8\x88\x80\x80\x80", kReplacement, 1},
      {"byte fe", "\xfe", kReplacement, 1},
      {"byte ff", "\xff", kReplacement, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rune r = decodeRune(c.bytes, 0);
    EXPECT_EQ(r.cp, c.cp);
    EXPECT_EQ(r.size, c.size);
  }
}

TEST(TextUtf8, DamagedSequencesCountAsJavaScriptCountsThem) {
  // The bytes each U+FFFD stands for when Node.js decodes the text (seen
  // with Buffer.toString): the longest start of a valid sequence, or one.
  const std::vector<std::pair<std::string, std::vector<std::size_t>>> cases = {
      {"\xe2\x80\x41", {2, 1}},
      {"\xe2", {1}},
      {"\xe0\xa0", {2}},
      {"\xf0\x90\x80", {3}},
      {"\xf0\x90\x80\x41", {3, 1}},
      {"\xc2", {1}},
      {"\x80", {1}},
      {"\xff", {1}},
      {"\xc0\x80", {1, 1}},
      {"\xc1\xbf", {1, 1}},
      {"\xed\xa0\x80", {1, 1, 1}},
      {"\xed\xbf\xbf", {1, 1, 1}},
      {"\xf4\x90\x80\x80", {1, 1, 1, 1}},
      {"\xf8\x88\x80\x80", {1, 1, 1, 1}},
      {"\xe1\xba\xbf\xf0\x9f\x98", {3, 3}},
  };
  for (const auto& [bytes, sizes] : cases) {
    SCOPED_TRACE(hexOf(bytes));
    std::vector<std::size_t> got;
    for (std::size_t i = 0; i < bytes.size();) {
      Rune r = decodeRuneAsWeb(bytes, i);
      got.push_back(r.size);
      i += r.size;
    }
    EXPECT_EQ(got, sizes);
  }
}

TEST(TextUtf8, DecodeNeverLooksPastTheView) {
  // A text cut inside a character must decode as one bad byte. Each cut is
  // an exactly sized heap copy, so a read past the end also trips the
  // sanitizer instead of finding the rest of the character.
  for (std::string whole : {"x\xc3\xa9", "x\xe2\x82\xac", "x\xf0\x9f\x98\x80"}) {
    for (std::size_t len = 2; len < whole.size(); ++len) {
      SCOPED_TRACE(hexOf(whole) + " cut to " + std::to_string(len));
      std::unique_ptr<char[]> buf(new char[len]);
      std::copy_n(whole.data(), len, buf.get());
      Rune r = decodeRune(std::string_view(buf.get(), len), 1);
      EXPECT_EQ(r.cp, kReplacement);
      EXPECT_EQ(r.size, 1u);
    }
    EXPECT_EQ(decodeRune(whole, 1).size, whole.size() - 1);
  }
}

TEST(TextUtf8, EveryTwoByteInputDecodesToItsOwnEncodingOrReplacement) {
  // Exhaustive over all leads and second bytes: whatever decodes as more than
  // one byte must be the one encoding of that code point, and everything
  // that does not must be the one-byte U+FFFD.
  for (int b0 = 0x80; b0 <= 0xFF; ++b0) {
    for (int b1 = 0; b1 <= 0xFF; ++b1) {
      std::string s{static_cast<char>(b0), static_cast<char>(b1), '\x80', '\x80'};
      Rune r = decodeRune(s, 0);
      if (r.size == 1) {
        ASSERT_EQ(r.cp, kReplacement) << hexOf(s);
      } else {
        ASSERT_EQ(enc(r.cp), s.substr(0, r.size)) << hexOf(s);
      }
    }
  }
}

TEST(TextUtf8, EncodeDecodeRoundTripsEveryScalarValue) {
  // Checked by hand and reported once: a million gtest assertions would
  // dominate the run time of the whole suite.
  std::string s;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    s.clear();
    appendRune(s, cp);
    std::size_t want = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    Rune r = decodeRune(s, 0);
    if (s.size() != want || r.cp != cp || r.size != want) {
      FAIL() << hexCp(cp) << " encodes as " << hexOf(s) << " and decodes as " << hexCp(r.cp)
             << " size " << r.size;
    }
  }
}

TEST(TextUtf8, EncodesSurrogatesAndOutOfRangeAsReplacement) {
  for (char32_t cp : std::initializer_list<char32_t>{0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000,
                                                     0x7FFFFFFF, 0xFFFFFFFF}) {
    EXPECT_EQ(enc(cp), "\xef\xbf\xbd") << hexCp(cp);
  }
}

TEST(TextUtf8, RuneCountCountsEachInvalidByteOnce) {
  struct Case {
    std::string s;
    std::size_t n;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {"Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", 10},  // Tiếng Việt, precomposed
      {"e\xcc\x82\xcc\x81", 3},                  // e + combining circumflex + acute
      {"\xf0\x9f\x98\x80!", 2},
      {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", 3},  // box drawing ┌─┐
      {"a\xff"
       "b\xc3",
       4},
      {"\xe2\x82", 2},
      {"\xed\xa0\x80", 3},
      {"\xc0\x80", 2},
      {"\xf4\x90\x80\x80z", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(runeCount(c.s), c.n) << hexOf(c.s);
}

// ---------------------------------------------------------------------------
// Case mapping and folding

struct CaseCase {
  const char* name;
  char32_t cp, upper, lower, fold;
};

TEST(TextCase, SimpleMappingsOfSingleCharacters) {
  const std::vector<CaseCase> cases = {
      {"ascii lower", 'q', 'Q', 'q', 'q'},
      {"ascii upper", 'Q', 'Q', 'q', 'q'},
      {"ascii digit", '7', '7', '7', '7'},
      {"ascii bracket", '[', '[', '[', '['},
      // Vietnamese
      {"e circumflex acute", 0x1EBF, 0x1EBE, 0x1EBF, 0x1EBF},
      {"E circumflex acute", 0x1EBE, 0x1EBE, 0x1EBF, 0x1EBF},
      {"e circumflex dot below", 0x1EC7, 0x1EC6, 0x1EC7, 0x1EC7},
      {"d stroke", 0x0111, 0x0110, 0x0111, 0x0111},
      {"D stroke", 0x0110, 0x0110, 0x0111, 0x0111},
      {"u horn", 0x01B0, 0x01AF, 0x01B0, 0x01B0},
      {"O horn", 0x01A0, 0x01A0, 0x01A1, 0x01A1},
      {"combining acute", 0x0301, 0x0301, 0x0301, 0x0301},
      {"combining circumflex", 0x0302, 0x0302, 0x0302, 0x0302},
      // Latin-1 and Latin Extended-A (alternating pairs)
      {"e acute", 0xE9, 0xC9, 0xE9, 0xE9},
      {"y diaeresis uppers outside Latin-1", 0xFF, 0x178, 0xFF, 0xFF},
      {"multiplication sign", 0xD7, 0xD7, 0xD7, 0xD7},
      {"micro sign", 0xB5, 0x39C, 0xB5, 0x3BC},
      {"A macron", 0x100, 0x100, 0x101, 0x101},
      {"a macron", 0x101, 0x100, 0x101, 0x101},
      {"kra between pairs", 0x138, 0x138, 0x138, 0x138},
      {"L acute, odd pair start", 0x139, 0x139, 0x13A, 0x13A},
      {"n apostrophe has no simple upper", 0x149, 0x149, 0x149, 0x149},
      {"long s", 0x17F, 'S', 0x17F, 's'},
      {"Dz caron titlecase", 0x1C5, 0x1C4, 0x1C6, 0x1C6},
      // Sharp s: no simple upper case; the capital folds to it
      {"sharp s", 0xDF, 0xDF, 0xDF, 0xDF},
      {"capital sharp s", 0x1E9E, 0x1E9E, 0xDF, 0xDF},
      // Greek sigma and its final form
      {"sigma", 0x3C3, 0x3A3, 0x3C3, 0x3C3},
      {"final sigma", 0x3C2, 0x3A3, 0x3C2, 0x3C3},
      {"capital sigma", 0x3A3, 0x3A3, 0x3C3, 0x3C3},
      // Compatibility signs
      {"kelvin sign", 0x212A, 0x212A, 'k', 'k'},
      {"angstrom sign", 0x212B, 0x212B, 0xE5, 0xE5},
      // Turkish dotted and dotless i keep their simple mappings but fold to themselves
      {"capital I dot above", 0x130, 0x130, 'i', 0x130},
      {"dotless i", 0x131, 'I', 0x131, 0x131},
      // Cherokee folds to the capital letters
      {"cherokee small a", 0xAB70, 0x13A0, 0xAB70, 0x13A0},
      {"cherokee capital a", 0x13A0, 0x13A0, 0xAB70, 0x13A0},
      // Georgian Mkhedruli gained capitals that fold back to it
      {"georgian an", 0x10D0, 0x1C90, 0x10D0, 0x10D0},
      {"georgian capital an", 0x1C90, 0x1C90, 0x10D0, 0x10D0},
      // Outside the BMP
      {"deseret capital long i", 0x10400, 0x10400, 0x10428, 0x10428},
      {"deseret small long i", 0x10428, 0x10400, 0x10428, 0x10428},
      {"adlam capital alif", 0x1E900, 0x1E900, 0x1E922, 0x1E922},
      // No case at all, or not a character
      {"cjk", 0x4E00, 0x4E00, 0x4E00, 0x4E00},
      {"emoji", 0x1F600, 0x1F600, 0x1F600, 0x1F600},
      {"surrogate", 0xD800, 0xD800, 0xD800, 0xD800},
      {"last code point", 0x10FFFF, 0x10FFFF, 0x10FFFF, 0x10FFFF},
      {"past last code point", 0x110000, 0x110000, 0x110000, 0x110000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUpper(c.cp), c.upper);
    EXPECT_EQ(toLower(c.cp), c.lower);
    EXPECT_EQ(foldCase(c.cp), c.fold);
  }
}

TEST(TextCase, FoldingIsStableAndJoinsEachCharacterWithItsCaseMappings) {
  // Over the first two planes, where every cased script lives: folding twice
  // changes nothing, and a character folds together with its own upper and
  // lower case. The only pairs that do not are the Turkish dotted/dotless i,
  // which the folding keeps apart.
  std::vector<std::pair<char32_t, char32_t>> apart;
  std::vector<char32_t> unstable;
  for (char32_t cp = 0; cp <= 0x1FFFF; ++cp) {
    char32_t f = foldCase(cp);
    if (foldCase(f) != f) unstable.push_back(cp);
    char32_t up = toUpper(cp), low = toLower(cp);
    if (foldCase(up) != f) apart.emplace_back(cp, up);
    if (foldCase(low) != f) apart.emplace_back(cp, low);
  }
  EXPECT_TRUE(unstable.empty()) << unstable.size() << " code points, first " << hexCp(unstable[0]);
  const std::vector<std::pair<char32_t, char32_t>> want = {{0x130, 'i'}, {0x131, 'I'}};
  EXPECT_EQ(apart, want);
}

TEST(TextCase, StringMappingsMapEveryCharacter) {
  struct Case {
    std::string in, lower, upper;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42"},
      {"Ti\xe1\xba\xbfng Vi\xe1\xbb\x86t \xc4\x91\xc6\xb0\xe1\xbb\x9dng",  // Tiếng ViỆt đường
       "ti\xe1\xba\xbfng vi\xe1\xbb\x87t \xc4\x91\xc6\xb0\xe1\xbb\x9dng",
       "TI\xe1\xba\xbeNG VI\xe1\xbb\x86T \xc4\x90\xc6\xaf\xe1\xbb\x9cNG"},
      {"e\xcc\x82\xcc\x81", "e\xcc\x82\xcc\x81", "E\xcc\x82\xcc\x81"},  // combining marks stay
      {"\xc3\x9f", "\xc3\x9f", "\xc3\x9f"},                             // ß has no simple upper
      {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x83", "\xce\xa3\xce\x91\xce\xa3"},  // ΣΑΣ
      {"\xc4\xb0", "i", "\xc4\xb0"},                                                         // İ
      {"\xe2\x84\xaa", "k", "\xe2\x84\xaa"},                         // Kelvin sign
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},  // Deseret
      {"a\xff"
       "B",
       "a\xef\xbf\xbd"
       "b",
       "A\xef\xbf\xbd"
       "B"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexOf(c.in));
    EXPECT_EQ(toLower(c.in), c.lower);
    EXPECT_EQ(toUpper(c.in), c.upper);
  }
}

TEST(TextCase, LowerFirstLowersOneCharacterAndKeepsTheRest) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {
           Case{"No such file or directory", "no such file or directory"},
           Case{"EPERM", "ePERM"},
           Case{"\xC3\x89tat", "\xC3\xA9tat"},  // a two-byte letter
           Case{"already lower", "already lower"},
           Case{"\xFF"
                "Bad",
                "\xFF"
                "Bad"},  // an invalid first byte is left as it is
           Case{"", ""},
       }) {
    EXPECT_EQ(yav::text::lowerFirst(c.in), c.out) << c.in;
  }
}

TEST(TextCase, EqualFold) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const std::string kelvin = "\xe2\x84\xaa", sharp = "\xc3\x9f", capSharp = "\xe1\xba\x9e";
  const std::string sigma = "\xcf\x83", finalSigma = "\xcf\x82", capSigma = "\xce\xa3";
  const std::vector<Case> cases = {
      {"", "", true},
      {"work", "WORK", true},
      {"Work", "work2", false},
      {"a", "", false},
      {"abc", "abd", false},
      {"@", "`", false},  // one apart from 'A'/'a' in ASCII, but no case pair
      {"K", kelvin, true},
      {"k", kelvin, true},
      {"Kx", kelvin + "X", true},  // different byte lengths, then more text
      {sharp, capSharp, true},
      {sharp, "SS", false},
      {sharp, "ss", false},
      {sigma, finalSigma, true},
      {finalSigma, capSigma, true},
      {sigma, capSigma, true},
      {"\xc4\xb0", "i", false},  // İ
      {"\xc4\xb0", "I", false},
      {"\xc4\xb1", "I", false},  // ı
      {"\xc4\xb1", "i", false},
      {"\xc5\xbf", "S", true},                 // long s
      {"\xc2\xb5", "\xce\x9c", true},          // micro sign, capital mu
      {"\xe2\x84\xab", "\xc3\x85", true},      // angstrom sign, Å
      {"\xe1\x8e\xa0", "\xea\xad\xb0", true},  // Cherokee Ꭰ, ꭰ
      {"Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", "TI\xe1\xba\xbeNG VI\xe1\xbb\x86T", true},
      {"\xc4\x91", "\xc4\x90", true},                // đ Đ
      {"\xe1\xba\xbf", "e\xcc\x82\xcc\x81", false},  // no normalisation
      {"\xff", "\xfe", true},                        // both decode as U+FFFD
      {"\xff", "\xef\xbf\xbd", true},
      {"\xff", "?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexOf(c.a) + " | " + hexOf(c.b));
    EXPECT_EQ(equalFold(c.a, c.b), c.equal);
    EXPECT_EQ(equalFold(c.b, c.a), c.equal);
  }
}

// ---------------------------------------------------------------------------
// Normalization

TEST(TextNormalize, ComposesToFormC) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii path", "/Users/an/.claude.json", "/Users/an/.claude.json"},
      {"precomposed stays", "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t"},
      // macOS file systems give names back decomposed, in part or wholly.
      {"partly decomposed macOS path", "/Users/Ng\xc6\xb0\xcc\x80o\xcc\x9b\xcc\x81i",
       "/Users/Ng\xe1\xbb\xab\xe1\xbb\x9bi"},
      {"fully decomposed macOS path",  // /Users/Người Việt, each letter split to its base
       "/Users/Ngu\xcc\x9bo\xcc\x9b\xcc\x80i Vie\xcc\xa3\xcc\x82t",
       "/Users/Ng\xc6\xb0\xe1\xbb\x9di Vi\xe1\xbb\x87t"},
      {"second mark composes onto the first composite", "a\xcc\x82\xcc\x81", "\xe1\xba\xa5"},
      {"marks out of canonical order", "e\xcc\x82\xcc\xa3", "\xe1\xbb\x87"},
      {"reordered past a precomposed mark", "\xe1\xb8\x8b\xcc\xa3", "\xe1\xb8\x8d\xcc\x87"},
      {"blocked by a mark of the same class", "a\xcc\xa3\xcc\x81\xcc\x82",
       "\xe1\xba\xa1\xcc\x81\xcc\x82"},
      {"not blocked by a lower class", "a\xd6\xb0\xcc\x81", "\xc3\xa1\xd6\xb0"},
      {"leading mark has no starter",
       "\xcc\x81"
       "a",
       "\xcc\x81"
       "a"},
      {"hangul L V T", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", "\xed\x95\x9c"},
      {"hangul LV then T", "\xea\xb0\x80\xe1\x86\xa8", "\xea\xb0\x81"},
      {"hangul LVT takes no second T", "\xea\xb0\x81\xe1\x86\xa8", "\xea\xb0\x81\xe1\x86\xa8"},
      {"U+11A7 is not a trailing jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa7",
       "\xea\xb0\x80\xe1\x86\xa7"},
      {"singleton angstrom sign", "\xe2\x84\xab", "\xc3\x85"},
      {"singleton cjk compatibility ideograph", "\xef\xa4\x80", "\xe8\xb1\x88"},
      {"excluded devanagari qa", "\xe0\xa5\x98", "\xe0\xa4\x95\xe0\xa4\xbc"},
      {"excluded after composition version", "\xe2\xab\x9c", "\xe2\xab\x9d\xcc\xb8"},
      {"non-starter decomposition", "\xcd\x84", "\xcc\x88\xcc\x81"},
      {"composition outside the BMP", "\xf0\x91\x82\x99\xf0\x91\x82\xba", "\xf0\x91\x82\x9a"},
      {"excluded outside the BMP", "\xf0\x9d\x85\x9e", "\xf0\x9d\x85\x97\xf0\x9d\x85\xa5"},
      {"valid replacement character", "\xef\xbf\xbd\xcc\x81", "\xef\xbf\xbd\xcc\x81"},
      // Invalid bytes stay and end the run: the e never meets the accent.
      {"invalid byte between base and mark", "e\xff\xcc\x81", "e\xff\xcc\x81"},
      {"invalid byte after a composed pair", "e\xcc\x81\xc0", "\xc3\xa9\xc0"},
      {"truncated character at the end", "caf\xc3", "caf\xc3"},
      {"encoded surrogate", "\xed\xa0\x80\xcc\x81", "\xed\xa0\x80\xcc\x81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hexOf(toNFC(c.in)), hexOf(c.out));
    EXPECT_EQ(hexOf(toNFC(c.out)), hexOf(c.out));
  }
}

#ifndef _WIN32
// Code points as the conformance file writes them, hex separated by spaces.
bool fromCodePoints(std::string_view field, std::string& out) {
  out.clear();
  while (!field.empty()) {
    std::size_t end = field.find(' ');
    std::string word(field.substr(0, end));
    field.remove_prefix(end == std::string_view::npos ? field.size() : end + 1);
    if (word.empty()) continue;
    char* stop = nullptr;
    unsigned long cp = std::strtoul(word.c_str(), &stop, 16);
    if (*stop != '\0' || cp > 0x10FFFF) return false;
    appendRune(out, static_cast<char32_t>(cp));
  }
  return !out.empty();
}

// Every line of Unicode's NormalizationTest.txt, and every code point it does
// not list, which NFC must leave alone. The tables are generated alike for
// every build, so the POSIX runs cover the Windows one too.
TEST(TextNormalize, AgreesWithTheConformanceFile) {
  const std::string path = "/usr/share/unicode/NormalizationTest.txt.bz2";
  if (!std::ifstream(path)) GTEST_SKIP() << path << " is missing";
  FILE* pipe = popen(("bzcat '" + path + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "bzcat is missing";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bzcat failed on " << path;

  // Lines per section of the file: specific cases, each character on its
  // own, canonical order, and the PRI #29 cases.
  std::vector<std::size_t> sections;
  std::vector<bool> listed(0x110000, false);
  std::size_t failures = 0;
  // Reported by hand, a few at most: a broken table would otherwise flood
  // the output with a million failures.
  auto check = [&](const std::string& in, const std::string& want, auto where) {
    std::string got = toNFC(in);
    if (got == want) return;
    if (++failures <= 20) {
      ADD_FAILURE() << where() << ": toNFC(" << hexOf(in) << ") is " << hexOf(got) << ", want "
                    << hexOf(want);
    }
  };
  std::size_t lineNo = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t eol = std::min(text.find('\n', pos), text.size());
    std::string_view line(text.data() + pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    // A line that starts with '@' opens the file's next section.
    if (line.front() == '@') {
      sections.push_back(0);
      continue;
    }
    ASSERT_FALSE(sections.empty()) << "line " << lineNo << " comes before any section";
    std::string c[5];
    for (std::string& field : c) {
      std::size_t semi = line.find(';');
      ASSERT_NE(semi, std::string_view::npos) << "line " << lineNo;
      ASSERT_TRUE(fromCodePoints(line.substr(0, semi), field)) << "line " << lineNo;
      line.remove_prefix(semi + 1);
    }
    ++sections.back();
    // c2 == toNFC(c1) == toNFC(c2) == toNFC(c3), c4 == toNFC(c4) == toNFC(c5)
    for (const auto& [from, to] : {std::pair(0, 1), {1, 1}, {2, 1}, {3, 3}, {4, 3}}) {
      int source = from;
      check(c[from], c[to],
            [&] { return "line " + std::to_string(lineNo) + " c" + char('1' + source); });
    }
    if (sections.size() == 2) listed[decodeRune(c[0], 0).cp] = true;
  }
  ASSERT_EQ(sections.size(), 4u);
  for (std::size_t n : sections) EXPECT_GT(n, 0u);

  // The characters the file does not list on their own are left alone.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || listed[cp]) continue;
    std::string one = enc(cp);
    check(one, one, [&] { return "unlisted " + hexCp(cp); });
  }
  EXPECT_EQ(failures, 0u);
}
#endif

// ---------------------------------------------------------------------------
// White space and printability

TEST(TextClass, IsSpaceIsTheWhiteSpaceProperty) {
  for (char32_t cp : std::initializer_list<char32_t>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0,
                                                     0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                                                     0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(isSpace(cp)) << hexCp(cp);
  }
  // File and group separators are not White_Space, nor are the zero-width
  // characters or the old Mongolian vowel separator.
  for (char32_t cp : std::initializer_list<char32_t>{0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x21, 'a', 0x84,
                                                     0x86, 0x9F, 0xA1, 0x180E, 0x200B, 0x200C,
                                                     0x2060, 0xFEFF, 0x3001, 0x10FFFF, 0x110000}) {
    EXPECT_FALSE(isSpace(cp)) << hexCp(cp);
  }
}

TEST(TextClass, TrimSpace) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {"x", "x"},
      {" \t\n\v\f\r x  y \r\n", "x  y"},
      {"\xc2\x85"
       "a\xc2\xa0",
       "a"},                                                     // NEL, NBSP
      {"\xe3\x80\x80\xe6\xbc\xa2\xe3\x80\x80", "\xe6\xbc\xa2"},  // ideographic space around 漢
      {"\xe2\x80\xa8 a \xe2\x80\xa9", "a"},                      // line and paragraph separators
      {"\xef\xbb\xbf"
       "a\xef\xbb\xbf",
       "\xef\xbb\xbf"
       "a\xef\xbb\xbf"},  // BOM is not space
      {"\xe2\x80\x8b"
       "a\xe2\x80\x8b",
       "\xe2\x80\x8b"
       "a\xe2\x80\x8b"},  // nor is ZWSP
      {" \x1c"
       "a\x1f ",
       "\x1c"
       "a\x1f"},
      {" \xff ", "\xff"},          // invalid bytes are not space
      {" \xc2", "\xc2"},           // a cut-off NEL is not space
      {"\x85 a", "\x85 a"},        // nor is NEL's lone second byte
      {"a\xc2\xc2\x85", "a\xc2"},  // a NEL after a stray lead byte still goes
      {"a \x80\x80\x80\xc2\xa0", "a \x80\x80\x80"},
      {"Vi\xe1\xbb\x87t ", "Vi\xe1\xbb\x87t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexOf(c.in));
    std::string_view got = trimSpace(c.in);
    EXPECT_EQ(got, c.out);
    if (!got.empty()) {
      EXPECT_GE(got.data(), c.in.data());
      EXPECT_LE(got.data() + got.size(), c.in.data() + c.in.size());
    }
  }
}

TEST(TextClass, IsPrint) {
  // Letters, marks, numbers, punctuation and symbols, plus the ASCII space.
  for (char32_t cp : std::initializer_list<char32_t>{
           0x20,   'a',    'Z',    '0',    '~',    '!',    0xA1,    0xE9,    0x0301,  0x1EBF,
           0x0E3F, 0x4E00, 0x9FFF, 0xAC00, 0xD7A3, 0xFFFD, 0x1F600, 0x20000, 0x10400, 0x1D11E}) {
    EXPECT_TRUE(isPrint(cp)) << hexCp(cp);
  }
  // Controls, other spaces, format characters, private use, surrogates,
  // unassigned code points, non-characters, values past the range.
  for (char32_t cp : std::initializer_list<char32_t>{
           0x00,   0x09,   0x0A,   0x1F,    0x7F,    0x80,     0x85,     0x9F,    0xA0,   0xAD,
           0x0378, 0x2000, 0x200B, 0x2028,  0x2029,  0x3000,   0xD800,   0xDFFF,  0xE000, 0xF8FF,
           0xFEFF, 0xFFFE, 0xFFFF, 0xE0001, 0xF0000, 0x10FFFD, 0x10FFFF, 0x110000}) {
    EXPECT_FALSE(isPrint(cp)) << hexCp(cp);
  }
}

// ---------------------------------------------------------------------------
// Quoting

TEST(TextQuote, EscapesEachClass) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"empty", "", R"("")"},
      {"plain", "work", R"("work")"},
      {"quote and backslash", R"(say "hi" \ ok)", R"("say \"hi\" \\ ok")"},
      {"single quote stays", "it's", R"("it's")"},
      {"named controls", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"nul", std::string(1, '\0'), R"("\x00")"},
      {"escape", "\x1b[1m", R"("\x1b[1m")"},
      {"unit separator", "\x1f", R"("\x1f")"},
      {"delete", "\x7f", R"("\x7f")"},
      {"C1 control", "\xc2\x85", R"("\u0085")"},
      {"no-break space", "\xc2\xa0", R"("\u00a0")"},
      {"soft hyphen", "\xc2\xad", R"("\u00ad")"},
      {"line separator", "\xe2\x80\xa8", R"("\u2028")"},
      {"ideographic space", "\xe3\x80\x80", R"("\u3000")"},
      {"byte order mark", "\xef\xbb\xbf", R"("\ufeff")"},
      {"language tag", "\xf3\xa0\x80\x81", R"("\U000e0001")"},
      {"last code point", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"invalid byte", "\xff", R"("\xff")"},
      {"truncated", "a\xc3", R"("a\xc3")"},
      {"overlong", "\xc0\x80", R"("\xc0\x80")"},
      {"surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"valid replacement char", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      {"vietnamese", "Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t", "\"Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t\""},
      {"combining", "e\xcc\x82\xcc\x81", "\"e\xcc\x82\xcc\x81\""},
      {"emoji", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"mixed", "a\tb\xff\xe2\x80\x8b\"", R"("a\tb\xff\u200b\"")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote(c.in), c.out);
  }
}

// What a terminal is given: quote's escapes without its quotes, and `"` and
// `\` as themselves, so that a Windows path reads as it is; escaping what
// was shown already changes nothing.
TEST(TextVisible, EscapesWhatQuoteEscapesButQuotesAndBackslashes) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"windows path", R"(C:\Users\An "B")", R"(C:\Users\An "B")"},
      {"controls", std::string("e\x1b[31m\n\a\r\x7f") + '\0', R"(e\x1b[31m\n\a\r\x7f\x00)"},
      {"C1 control sequence introducer",
       "\xc2\x9b"
       "31m",
       R"(\u009b31m)"},
      {"invalid bytes", "a\xff\xc3", R"(a\xff\xc3)"},
      {"right-to-left override",
       "\xe2\x80\xae"
       "moc",
       R"(\u202emoc)"},
      {"vietnamese", "Nguy\xe1\xbb\x85n Th\xe1\xbb\x8b", "Nguy\xe1\xbb\x85n Th\xe1\xbb\x8b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible(c.in), c.out);
    EXPECT_EQ(visible(visible(c.in)), c.out);
  }
}

// ---------------------------------------------------------------------------
// Formatting

TEST(TextFormat, FillsVerbsInOrder) {
  struct Case {
    const char* name;
    std::string fmt;
    std::vector<Arg> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"no verbs", "plain text", {}, "plain text"},
      {"s", "hello %s!", {"world"}, "hello world!"},
      {"s keeps text as is", "%s", {"a\"b\n\xff"}, "a\"b\n\xff"},
      {"v text and int", "%v and %v", {"a", 5}, "a and 5"},
      {"s int", "%s", {42}, "42"},
      {"d", "%d items", {3}, "3 items"},
      {"d negative", "%d", {-42}, "-42"},
      {"d long long", "%d", {9007199254740993LL}, "9007199254740993"},
      {"d size", "%d", {std::size_t{7}}, "7"},
      {"q", "profile %q", {"a \"b\""}, R"(profile "a \"b\"")"},
      {"q escapes", "%q", {"Vi\xe1\xbb\x87t\n"}, "\"Vi\xe1\xbb\x87t\\n\""},
      {"q int", "%q", {7}, R"("7")"},
      {"w is the cause's text",
       "%s: invalid JSON: %w",
       {"c.json", "unexpected end"},
       "c.json: invalid JSON: unexpected end"},
      {"error value", "failed: %v", {newError("boom")}, "failed: boom"},
      {"all verbs", "%s|%q|%d|%v", {"x", "y", 1, "z"}, R"(x|"y"|1|z)"},
      {"percent", "100%%", {}, "100%"},
      {"percent then verb", "%%%s%%", {"x"}, "%x%"},
      {"percent s not a verb", "%%s", {"x"}, "%s%!(EXTRA string=x)"},
      {"non-ascii around",
       "\xc4\x91\xc3\xa3 %s \xe2\x9c\x93",
       {"xong"},
       "\xc4\x91\xc3\xa3 xong \xe2\x9c\x93"},
      {"missing", "%s %s", {"a"}, "a %!s(MISSING)"},
      {"missing d", "n=%d", {}, "n=%!d(MISSING)"},
      {"missing q", "%q", {}, "%!q(MISSING)"},
      {"extra", "%s", {"a", 2}, "a%!(EXTRA int=2)"},
      {"extra several", "x", {"a", "b"}, "x%!(EXTRA string=a, string=b)"},
      {"d with text", "%d", {"abc"}, "%!d(string=abc)"},
      {"unknown verb", "%z", {"x"}, "%!z(string=x)"},
      {"unknown verb int", "%x!", {5}, "%!x(int=5)!"},
      {"unknown verb missing", "%z", {}, "%!z(MISSING)"},
      {"unknown verb non-ascii", "%\xc3\xa9", {}, "%!\xc3\xa9(MISSING)"},
      {"unknown verb invalid byte", "%\xff", {}, "%!\xef\xbf\xbd(MISSING)"},
      {"width is not supported", "%5s", {"x"}, "%!5(string=x)s"},
      {"percent at end", "abc%", {}, "abc%!(NOVERB)"},
      {"percent at end with value", "%", {"x"}, "%!(NOVERB)%!(EXTRA string=x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format(c.fmt, c.args), c.out);
  }
}

TEST(TextFormat, VerbAtEveryCutOfAFormatStaysInBounds) {
  // Cutting a format anywhere, mid-verb or mid-character, must give a result
  // and never read past the view (the sanitizer build checks the reads).
  const std::string whole = "a%s\xe1\xba\xbf%q%%%d%\xc3\xa9%";
  for (std::size_t len = 0; len <= whole.size(); ++len) {
    // An exactly sized heap copy, so that a read one past the end is caught.
    std::unique_ptr<char[]> buf(new char[len]);
    std::copy_n(whole.data(), len, buf.get());
    std::string out = format(std::string_view(buf.get(), len), {"x", "y", 3});
    EXPECT_FALSE(len > 0 && out.empty()) << len;
  }
  EXPECT_EQ(format(std::string_view(whole.data(), 2), {}), "a%!(NOVERB)");
}

TEST(TextJoin, JoinsWithSeparator) {
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join({"a"}, ", "), "a");
  EXPECT_EQ(join({"a", "", "c"}, ", "), "a, , c");
  EXPECT_EQ(join({"x", "y"}, ""), "xy");
  EXPECT_EQ(join({"auth", "login", "--email"}, " "), "auth login --email");
}

TEST(TextLines, SplitsAtLineEndsKeepingEmptyLines) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(lines(""), Lines{});
  EXPECT_EQ(lines("a"), Lines{"a"});
  EXPECT_EQ(lines("a\n"), Lines{"a"});
  EXPECT_EQ(lines("\n"), Lines{""});
  EXPECT_EQ(lines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(lines("a\r\nb\n\n"), (Lines{"a\r", "b", ""}));
}

}  // namespace
}  // namespace yav::text
