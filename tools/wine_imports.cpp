// Copies a Windows program with the imports that Wine 8 lacks pointed at
// functions it has, so that the tests can run newer builds of the real
// Claude Code under the Wine that Debian ships. Built for the build machine
// by the Windows test build; scripts/wine-test.sh runs it on a scratch copy
// of the cached claude.exe. Nothing that ships goes through it.
//   wine_imports IN OUT
// OUT is IN with each import in kRenames renamed in place in its
// hint/name entry; IN is never changed. A program that imports none of them
// is copied as it is. Exit 1 when IN is no PE program this can read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Rename {
  std::string_view dll;
  std::string_view from;
  std::string_view to;
};

// DiscardVirtualMemory(PVOID, SIZE_T) only tells the system that a range's
// contents may be thrown away, and returns ERROR_SUCCESS (0) when it took
// the hint. IsDebuggerPresent() returns FALSE (0) in a program that no
// debugger runs, and touches nothing: under the x64 calling convention the
// caller passes and pops the two arguments whatever the callee takes, so the
// call becomes a hint not taken that reports success, which DiscardVirtualMemory
// may always be. The new name must fit in the old one's place.
constexpr Rename kRenames[] = {
    {"kernel32.dll", "DiscardVirtualMemory", "IsDebuggerPresent"},
};
constexpr bool fitsInPlace() {
  for (const Rename& r : kRenames) {
    if (r.to.empty() || r.to.size() > r.from.size()) return false;
  }
  return true;
}
static_assert(fitsInPlace());

struct Section {
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t rawOffset;
  uint32_t rawSize;
};

class Image {
 public:
  explicit Image(std::vector<unsigned char>& bytes) : bytes_(bytes) {}

  bool has(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint32_t u16(uint64_t offset) const {
    return has(offset, 2) ? bytes_[offset] | bytes_[offset + 1] << 8 : fail();
  }
  uint32_t u32(uint64_t offset) const {
    return has(offset, 4) ? u16(offset) | u16(offset + 2) << 16 : fail();
  }
  uint64_t u64(uint64_t offset) const {
    return has(offset, 8) ? u32(offset) | uint64_t(u32(offset + 4)) << 32 : fail();
  }

  // The file offset of an address in the loaded image that some section's
  // bytes in the file hold.
  std::optional<uint64_t> offsetOf(uint32_t rva) const {
    for (const Section& s : sections_) {
      // Bytes past the section's size in memory are file padding.
      uint32_t loaded = s.virtualSize != 0 ? std::min(s.virtualSize, s.rawSize) : s.rawSize;
      if (rva >= s.virtualAddress && rva - s.virtualAddress < loaded) {
        return uint64_t(s.rawOffset) + (rva - s.virtualAddress);
      }
    }
    return std::nullopt;
  }
  // The NUL-terminated text at rva, and where it is in the file.
  std::optional<std::pair<uint64_t, std::string_view>> textAt(uint32_t rva) const {
    auto at = offsetOf(rva);
    if (!at) return std::nullopt;
    for (uint64_t end = *at; end < bytes_.size(); ++end) {
      if (bytes_[end] == 0) {
        return std::pair{*at,
                         std::string_view(reinterpret_cast<const char*>(&bytes_[*at]), end - *at)};
      }
    }
    return std::nullopt;
  }

  // Reads the headers; an error message, or "" when they hold together.
  std::string readHeaders() {
    if (!has(0, 64) || u16(0) != 0x5a4d) return "no MZ header";
    uint64_t pe = u32(0x3c);
    if (!has(pe, 24) || u32(pe) != 0x00004550) return "no PE signature";
    uint32_t sectionCount = u16(pe + 6);
    uint32_t optionalSize = u16(pe + 20);
    uint64_t optional = pe + 24;
    uint32_t magic = u16(optional);
    if (magic == 0x20b) {
      wide_ = true;
    } else if (magic != 0x10b) {
      return "an optional header of unknown kind";
    }
    uint64_t countAt = optional + (wide_ ? 108 : 92);
    uint64_t directories = countAt + 4;
    if (optionalSize < directories - optional + 2 * 8 || u32(countAt) < 2) {
      return "no import directory";
    }
    importRva_ = u32(directories + 8);
    uint64_t table = optional + optionalSize;
    if (!has(table, uint64_t(sectionCount) * 40)) return "section table past the end";
    for (uint32_t i = 0; i < sectionCount; ++i) {
      uint64_t s = table + uint64_t(i) * 40;
      sections_.push_back({u32(s + 12), u32(s + 8), u32(s + 20), u32(s + 16)});
    }
    return "";
  }

  // Renames the imports in kRenames; what was renamed goes to log. An error
  // message, or "".
  std::string renameImports(std::vector<std::string>& log) {
    if (importRva_ == 0) return "";
    auto table = offsetOf(importRva_);
    if (!table) return "the import directory is outside every section";
    for (uint64_t d = *table;; d += 20) {
      if (!has(d, 20)) return "the import directory runs past the end";
      uint32_t lookup = u32(d), stamp = u32(d + 4), name = u32(d + 12), first = u32(d + 16);
      if (lookup == 0 && name == 0 && first == 0) return "";
      auto dll = textAt(name);
      if (!dll) return "an import's library name is outside every section";
      for (const Rename& r : kRenames) {
        if (!sameLetters(dll->second, r.dll)) continue;
        // A bound import's addresses were worked out for its old names.
        if (stamp != 0) return "the imports from " + std::string(r.dll) + " are bound";
        if (std::string err = renameIn(lookup != 0 ? lookup : first, r, log); !err.empty()) {
          return err;
        }
      }
    }
  }

 private:
  static bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  // Walks one library's lookup table, whose entries are by ordinal (top bit
  // set) or the address of a hint/name entry: a 16-bit hint, then the name.
  std::string renameIn(uint32_t lookupRva, const Rename& r, std::vector<std::string>& log) {
    auto entries = offsetOf(lookupRva);
    if (!entries) return "an import lookup table is outside every section";
    const uint64_t width = wide_ ? 8 : 4;
    const uint64_t byOrdinal = wide_ ? uint64_t(1) << 63 : uint64_t(1) << 31;
    for (uint64_t e = *entries;; e += width) {
      if (!has(e, width)) return "an import lookup table runs past the end";
      uint64_t entry = wide_ ? u64(e) : u32(e);
      if (entry == 0) return "";
      if (entry & byOrdinal) continue;
      auto name = textAt(uint32_t(entry & 0x7fffffff) + 2);
      if (!name) return "an import's name is outside every section";
      if (name->second != r.from) continue;
      uint64_t at = name->first;
      // The hint is where the loader looks first; 0 sends it to the search.
      bytes_[at - 2] = bytes_[at - 1] = 0;
      std::fill(&bytes_[at], &bytes_[at] + r.from.size(), 0);
      std::copy(r.to.begin(), r.to.end(), &bytes_[at]);
      log.push_back(std::string(r.dll) + "!" + std::string(r.from) + " -> " + std::string(r.to));
    }
  }

  [[noreturn]] static uint32_t fail() { throw std::out_of_range("read past the end"); }

  std::vector<unsigned char>& bytes_;
  std::vector<Section> sections_;
  bool wide_ = false;
  uint32_t importRva_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wine_imports IN OUT\n";
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  std::ifstream file(in, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (!file.eof() && file.fail()) {
    std::cerr << "wine_imports: cannot read " << in << "\n";
    return 1;
  }
  Image image(bytes);
  std::vector<std::string> log;
  std::string err;
  try {
    err = image.readHeaders();
    if (err.empty()) err = image.renameImports(log);
  } catch (const std::out_of_range& e) {
    err = e.what();
  }
  if (!err.empty()) {
    std::cerr << "wine_imports: " << in << ": " << err << "\n";
    return 1;
  }
  std::ofstream copy(out, std::ios::binary | std::ios::trunc);
  copy.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  copy.close();
  if (!copy) {
    std::cerr << "wine_imports: cannot write " << out << "\n";
    std::remove(out.c_str());
    return 1;
  }
  for (const std::string& line : log) std::cerr << "wine_imports: " << line << "\n";
  return 0;
}
