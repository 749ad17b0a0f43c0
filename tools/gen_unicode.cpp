// Build-time generator of the Unicode tables that src/base/text.cpp includes.
//
//   gen_unicode <ucd_dir> <output.inc>
//
// Reads UnicodeData.txt, CaseFolding.txt, PropList.txt and
// DerivedNormalizationProps.txt from <ucd_dir> and writes sorted arrays that
// text.cpp searches with binary search. It runs on the build host for every
// target, so all builds get byte-identical tables from the same files, and
// nothing here depends on the C library's locale.
//
// Output layout (types are declared in text.cpp before the #include):
//   kPrint16 / kPrint32   ranges of categories L, M, N, P and S, split at the
//                         BMP so most entries take 16-bit halves
//   kSpace                ranges with the White_Space property
//   kUpper / kLower       simple case mappings (UnicodeData fields 12 and 13)
//   kFold                 simple case folding (CaseFolding status C and S)
//   kCombining16 / 32     runs {lo, hi, ccc} of one non-zero canonical
//                         combining class
//   kDecompose16 / 32     canonical decomposition mappings {cp, first, second},
//                         second 0 for a singleton; entries whose three code
//                         points all lie in the BMP go to the 16-bit table,
//                         the rest (a few BMP characters among them) to the
//                         32-bit one
//   kCompose16 / 32       the primary composites, as indices into
//                         kDecompose16 / 32 sorted by (first, second), so a
//                         pair is found by binary search without storing the
//                         mapping twice
// Hangul syllables are composed and decomposed arithmetically and appear in
// none of these.
// A mapping table holds runs {lo, hi, delta, stride}: every code point
// lo, lo+stride, ..., hi maps to itself plus delta, and nothing else in
// [lo, hi] is mapped. Strides of 2 capture the alternating upper/lower pairs
// of Latin Extended, Greek and Cyrillic, which is what keeps the tables small.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kMaxRune = 0x10FFFF;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gen_unicode: %s\n", what.c_str());
  std::exit(1);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    std::size_t semi = line.find(';');
    out.push_back(trim(line.substr(0, semi)));
    if (semi == std::string_view::npos) break;
    line.remove_prefix(semi + 1);
  }
  return out;
}

// Hand-rolled so that no locale or errno quirk of strtoul can creep in.
bool parseHex(std::string_view s, std::uint32_t& out) {
  if (s.empty() || s.size() > 6) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
  }
  if (v > kMaxRune) return false;
  out = v;
  return true;
}

bool parseDec(std::string_view s, std::uint32_t& out) {
  if (s.empty() || s.size() > 3) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  out = v;
  return true;
}

// "XXXX" or "XXXX..YYYY", as the property files write code points.
bool parseRange(std::string_view s, std::uint32_t& lo, std::uint32_t& hi) {
  std::size_t dots = s.find("..");
  if (dots == std::string_view::npos) {
    if (!parseHex(s, lo)) return false;
    hi = lo;
    return true;
  }
  return parseHex(s.substr(0, dots), lo) && parseHex(s.substr(dots + 2), hi) && lo <= hi;
}

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
  return buf;
}

struct Source {
  std::string path;
  std::vector<std::string> lines;
  std::string version;  // from the "# Name-X.Y.Z.txt" header, when present
};

Source readSource(const std::string& dir, const std::string& name) {
  Source src;
  src.path = dir + "/" + name;
  std::ifstream in(src.path, std::ios::binary);
  if (!in) fail("cannot open " + src.path);
  std::string line;
  while (std::getline(in, line)) {
    if (src.lines.empty() && src.version.empty() && line.rfind("# ", 0) == 0) {
      std::size_t dash = line.rfind('-');
      std::size_t ext = line.rfind(".txt");
      if (dash != std::string::npos && ext != std::string::npos && dash < ext) {
        src.version = line.substr(dash + 1, ext - dash - 1);
      }
    }
    std::size_t hash = line.find('#');
    std::string_view body = trim(std::string_view(line).substr(0, hash));
    if (!body.empty()) src.lines.emplace_back(body);
  }
  if (src.lines.empty()) fail(src.path + " holds no data");
  return src;
}

[[noreturn]] void badLine(const Source& src, const std::string& line) {
  fail(src.path + ": malformed line: " + line);
}

using Mapping = std::map<std::uint32_t, std::uint32_t>;

// A canonical decomposition mapping: one code point (a singleton) or two.
struct Decomposition {
  std::uint32_t first, second;  // second is 0 for a singleton
};

struct Ucd {
  std::vector<bool> print = std::vector<bool>(kMaxRune + 1, false);
  std::vector<bool> space = std::vector<bool>(kMaxRune + 1, false);
  std::vector<std::uint8_t> ccc = std::vector<std::uint8_t>(kMaxRune + 1, 0);
  std::vector<bool> excluded = std::vector<bool>(kMaxRune + 1, false);
  std::map<std::uint32_t, Decomposition> decompose;
  Mapping upper, lower, fold;
  std::string version;
};

bool printableCategory(std::string_view cat) {
  if (cat.size() != 2) return false;
  switch (cat[0]) {
    case 'L':
    case 'M':
    case 'N':
    case 'P':
    case 'S':
      return true;
    default:
      return false;
  }
}

void loadUnicodeData(const Source& src, Ucd& ucd) {
  // "<Name, First>" / "<Name, Last>" pairs stand for every code point between.
  std::uint32_t rangeFirst = 0;
  bool inRange = false;
  for (const std::string& line : src.lines) {
    std::vector<std::string_view> f = splitFields(line);
    std::uint32_t cp = 0;
    if (f.size() != 15 || !parseHex(f[0], cp)) badLine(src, line);
    std::string_view name = f[1];
    bool first = name.size() > 8 && name.substr(name.size() - 8) == ", First>";
    bool last = name.size() > 7 && name.substr(name.size() - 7) == ", Last>";
    if (first) {
      if (inRange) badLine(src, line);
      inRange = true;
      rangeFirst = cp;
      continue;
    }
    std::uint32_t lo = cp;
    if (last) {
      if (!inRange || rangeFirst > cp) badLine(src, line);
      inRange = false;
      lo = rangeFirst;
    } else if (inRange) {
      badLine(src, line);
    }
    bool printable = printableCategory(f[2]);
    std::uint32_t ccc = 0;
    if (!parseDec(f[3], ccc) || ccc > 254) badLine(src, line);
    for (std::uint32_t c = lo; c <= cp; ++c) {
      ucd.print[c] = printable;
      ucd.ccc[c] = static_cast<std::uint8_t>(ccc);
    }

    // Field 5 is the decomposition; a <tag> in front makes it a compatibility
    // one, which NFC leaves alone.
    std::string_view dm = f[5];
    if (!dm.empty() && dm.front() != '<') {
      if (lo != cp) badLine(src, line);  // a range cannot share one mapping
      std::size_t space = dm.find(' ');
      Decomposition d{0, 0};
      if (!parseHex(dm.substr(0, space), d.first) ||
          (space != std::string_view::npos &&
           (!parseHex(dm.substr(space + 1), d.second) || d.second == 0))) {
        badLine(src, line);
      }
      ucd.decompose[cp] = d;
    }

    std::uint32_t to = 0;
    if (!f[12].empty()) {
      if (!parseHex(f[12], to)) badLine(src, line);
      if (to != cp) ucd.upper[cp] = to;
    }
    if (!f[13].empty()) {
      if (!parseHex(f[13], to)) badLine(src, line);
      if (to != cp) ucd.lower[cp] = to;
    }
  }
  if (inRange) fail(src.path + ": range without its last line");
  // Printable also means the ASCII space, and only that one of the spaces.
  ucd.print[0x20] = true;
}

void loadCaseFolding(const Source& src, Ucd& ucd) {
  for (const std::string& line : src.lines) {
    std::vector<std::string_view> f = splitFields(line);
    std::uint32_t from = 0, to = 0;
    if (f.size() < 3 || !parseHex(f[0], from)) badLine(src, line);
    // F (full) maps to several code points and T is the Turkic variant; only
    // the one-to-one foldings of C and S make up simple case folding.
    if (f[1] != "C" && f[1] != "S") continue;
    if (!parseHex(f[2], to)) badLine(src, line);
    if (!ucd.fold.emplace(from, to).second) badLine(src, line);
  }
}

void loadPropList(const Source& src, Ucd& ucd) {
  for (const std::string& line : src.lines) {
    std::vector<std::string_view> f = splitFields(line);
    if (f.size() != 2) badLine(src, line);
    if (f[1] != "White_Space") continue;
    std::uint32_t lo = 0, hi = 0;
    if (!parseRange(f[0], lo, hi)) badLine(src, line);
    for (std::uint32_t c = lo; c <= hi; ++c) ucd.space[c] = true;
  }
}

// Full_Composition_Exclusion rather than CompositionExclusions.txt: that file
// lists as data only the exclusions nothing else implies (script-specific
// ones and characters precomposed after the composition version), and leaves
// singletons and non-starter decompositions to be derived by rule. The
// derived property is the whole set, the one NFC's primary composites are
// defined against, so reading it leaves nothing to derive here;
// checkNormalization() derives the rules anyway, to catch files from
// different versions.
void loadDerivedNormalizationProps(const Source& src, Ucd& ucd) {
  for (const std::string& line : src.lines) {
    std::vector<std::string_view> f = splitFields(line);
    if (f.size() < 2) badLine(src, line);
    if (f[1] != "Full_Composition_Exclusion") continue;
    std::uint32_t lo = 0, hi = 0;
    if (f.size() != 2 || !parseRange(f[0], lo, hi)) badLine(src, line);
    for (std::uint32_t c = lo; c <= hi; ++c) ucd.excluded[c] = true;
  }
}

// What text.cpp takes for granted about the data it gets.
void checkNormalization(const Ucd& ucd) {
  for (std::uint32_t c = 0; c <= kMaxRune; ++c) {
    if (ucd.excluded[c] && ucd.decompose.count(c) == 0) {
      fail("composition exclusion " + hex(c) + " has no canonical decomposition");
    }
  }
  for (auto [cp, d] : ucd.decompose) {
    bool byRule = d.second == 0 || ucd.ccc[cp] != 0 || ucd.ccc[d.first] != 0;
    if (byRule && !ucd.excluded[cp]) {
      fail(hex(cp) +
           " must be a composition exclusion: UnicodeData.txt and "
           "DerivedNormalizationProps.txt do not belong together");
    }
    // ASCII is a run of starters that nothing decomposes to or composes with,
    // which is what lets toNFC() copy it through and end a run at it.
    if (cp < 0x80 || (!ucd.excluded[cp] && d.second < 0x80)) {
      fail(hex(cp) + " decomposes or composes with ASCII");
    }
    if (!ucd.excluded[cp] && cp >= 0x10000 && d.first < 0x10000 && d.second < 0x10000) {
      fail("primary composite " + hex(cp) + " of two BMP characters lies outside the BMP");
    }
  }
  for (std::uint32_t c = 0; c < 0x80; ++c) {
    if (ucd.ccc[c] != 0) fail("ASCII " + hex(c) + " has a combining class");
  }
  // The arithmetic Hangul syllables must not be in the tables as well.
  for (std::uint32_t c = 0x1100; c <= 0x11FF; ++c) {
    if (ucd.ccc[c] != 0) fail("jamo " + hex(c) + " has a combining class");
  }
  if (ucd.decompose.lower_bound(0xAC00) != ucd.decompose.upper_bound(0xD7A3)) {
    fail("a Hangul syllable has a decomposition in UnicodeData.txt");
  }
}

struct Range {
  std::uint32_t lo, hi;
};

std::vector<Range> ranges(const std::vector<bool>& set, std::uint32_t from, std::uint32_t to) {
  std::vector<Range> out;
  for (std::uint32_t c = from; c <= to; ++c) {
    if (!set[c]) continue;
    if (!out.empty() && out.back().hi + 1 == c) {
      out.back().hi = c;
    } else {
      out.push_back({c, c});
    }
  }
  return out;
}

struct run {
  std::uint32_t lo, hi;
  std::int32_t delta;
  std::uint32_t stride;
};

// Greedy runs over the sorted mapping: consecutive entries with one delta and
// one step join a run. Because a run only ever takes neighbouring entries of
// the sorted list, no mapped code point falls inside a run without being one
// of its steps.
std::vector<run> runs(const Mapping& m) {
  constexpr std::uint32_t kMaxStride = 255;
  std::vector<run> out;
  for (auto [from, to] : m) {
    std::int32_t delta = static_cast<std::int32_t>(to) - static_cast<std::int32_t>(from);
    if (!out.empty() && out.back().delta == delta) {
      run& r = out.back();
      std::uint32_t step = from - r.hi;
      if (r.lo == r.hi && step <= kMaxStride) {
        r.stride = step;
        r.hi = from;
        continue;
      }
      if (step == r.stride) {
        r.hi = from;
        continue;
      }
    }
    out.push_back({from, from, delta, 1});
  }
  return out;
}

// Writes one table's initialisers, wrapped before 100 columns.
void writeTable(std::ostream& out, const std::string& head, const char* name,
                const std::vector<std::string>& items) {
  if (items.empty()) fail(std::string("table ") + name + " came out empty");
  out << head << ' ' << name << "[] = {\n";
  std::size_t col = 0;
  for (const std::string& item : items) {
    if (col + item.size() > 99) {
      out << '\n';
      col = 0;
    }
    out << item;
    col += item.size();
  }
  out << "\n};\n";
}

void writeRanges(std::ostream& out, const char* type, const char* name,
                 const std::vector<Range>& rs) {
  std::vector<std::string> items;
  for (const Range& r : rs) items.push_back("{" + hex(r.lo) + "," + hex(r.hi) + "},");
  writeTable(out, std::string("constexpr ") + type, name, items);
}

void writeRuns(std::ostream& out, const char* name, const Mapping& m) {
  std::vector<std::string> items;
  for (const run& r : runs(m)) {
    items.push_back("{" + hex(r.lo) + "," + hex(r.hi) + "," + std::to_string(r.delta) + "," +
                    std::to_string(r.stride) + "},");
  }
  out << "// " << m.size() << " mappings\n";
  writeTable(out, "constexpr CaseRun", name, items);
}

struct ClassRun {
  std::uint32_t lo, hi;
  std::uint8_t ccc;
};

std::vector<ClassRun> classRuns(const std::vector<std::uint8_t>& ccc, std::uint32_t from,
                                std::uint32_t to) {
  std::vector<ClassRun> out;
  for (std::uint32_t c = from; c <= to; ++c) {
    if (ccc[c] == 0) continue;
    if (!out.empty() && out.back().hi + 1 == c && out.back().ccc == ccc[c]) {
      out.back().hi = c;
    } else {
      out.push_back({c, c, ccc[c]});
    }
  }
  return out;
}

void writeClassRuns(std::ostream& out, const char* type, const char* name,
                    const std::vector<ClassRun>& rs) {
  std::vector<std::string> items;
  for (const ClassRun& r : rs) {
    items.push_back("{" + hex(r.lo) + "," + hex(r.hi) + "," + std::to_string(r.ccc) + "},");
  }
  writeTable(out, std::string("constexpr ") + type, name, items);
}

// Writes the decompositions of one width and, after them, its primary
// composites as indices into them, ordered by pair.
void writeNormalization(std::ostream& out, bool wide, const Ucd& ucd) {
  std::vector<std::string> items;
  std::vector<std::pair<Decomposition, std::size_t>> composites;
  for (auto [cp, d] : ucd.decompose) {
    if ((cp >= 0x10000 || d.first >= 0x10000 || d.second >= 0x10000) != wide) continue;
    if (!ucd.excluded[cp]) composites.push_back({d, items.size()});
    items.push_back("{" + hex(cp) + "," + hex(d.first) + "," + hex(d.second) + "},");
  }
  if (items.size() > 0xFFFF) fail("too many decompositions for 16-bit indices");
  std::sort(composites.begin(), composites.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.first, a.first.second) < std::pair(b.first.first, b.first.second);
  });
  std::vector<std::string> indices;
  for (const auto& c : composites) indices.push_back(std::to_string(c.second) + ",");

  out << "// " << items.size() << " canonical decompositions, " << composites.size()
      << " primary composites\n";
  writeTable(out, wide ? "constexpr Decomposition32" : "constexpr Decomposition16",
             wide ? "kDecompose32" : "kDecompose16", items);
  writeTable(out, "constexpr std::uint16_t", wide ? "kCompose32" : "kCompose16", indices);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: gen_unicode <ucd_dir> <output.inc>");
  std::string dir = argv[1];
  Ucd ucd;
  Source data = readSource(dir, "UnicodeData.txt");
  Source folding = readSource(dir, "CaseFolding.txt");
  Source props = readSource(dir, "PropList.txt");
  Source normalization = readSource(dir, "DerivedNormalizationProps.txt");
  for (const Source* src : {&props, &normalization}) {
    if (src->version != folding.version) {
      fail(src->path + " is from Unicode " + src->version + ", CaseFolding.txt from " +
           folding.version);
    }
  }
  loadUnicodeData(data, ucd);
  loadCaseFolding(folding, ucd);
  loadPropList(props, ucd);
  loadDerivedNormalizationProps(normalization, ucd);
  checkNormalization(ucd);

  std::ostringstream out;
  out << "// Generated by tools/gen_unicode.cpp from the Unicode Character Database";
  if (!folding.version.empty()) out << ' ' << folding.version;
  out << ". Do not edit.\n\n";
  writeRanges(out, "Range16", "kPrint16", ranges(ucd.print, 0, 0xFFFF));
  writeRanges(out, "Range32", "kPrint32", ranges(ucd.print, 0x10000, kMaxRune));
  writeRanges(out, "Range32", "kSpace", ranges(ucd.space, 0, kMaxRune));
  writeRuns(out, "kUpper", ucd.upper);
  writeRuns(out, "kLower", ucd.lower);
  writeRuns(out, "kFold", ucd.fold);
  writeClassRuns(out, "ClassRange16", "kCombining16", classRuns(ucd.ccc, 0, 0xFFFF));
  writeClassRuns(out, "ClassRange32", "kCombining32", classRuns(ucd.ccc, 0x10000, kMaxRune));
  writeNormalization(out, false, ucd);
  writeNormalization(out, true, ucd);

  // Written in one go so that a failed run never leaves half a table behind
  // for the next build to pick up.
  std::string path = argv[2];
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::remove(path.c_str());
    fail("cannot write " + path);
  }
  return 0;
}
