#include "base/fs.hpp"

#include <cstring>
#include <utility>

#include "base/fs_platform.hpp"
#include "base/text.hpp"

namespace yav::fs {

namespace {

bool isSep(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char sepOf(PathStyle style) {
  return style == PathStyle::Windows ? '\\' : '/';
}

char lowerAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 ? static_cast<char>(text::toLower(static_cast<char32_t>(u))) : c;
}

// Case-insensitive prefix test where either slash matches either slash, and
// the prefix must end at an element boundary ("\\.\UNC" but not "\\.\UNCX").
bool hasPrefixFold(std::string_view path, std::string_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = path[i], b = prefix[i];
    bool sepA = a == '/' || a == '\\', sepB = b == '/' || b == '\\';
    if (sepA != sepB || (!sepA && lowerAscii(a) != lowerAscii(b))) return false;
  }
  return path.size() == prefix.size() || path[prefix.size()] == '/' || path[prefix.size()] == '\\';
}

// The end of "host\share" after a UNC prefix of prefixLen bytes.
std::size_t uncLen(std::string_view path, std::size_t prefixLen) {
  int count = 0;
  for (std::size_t i = prefixLen; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == '\\') {
      if (++count == 2) return i;
    }
  }
  return path.size();
}

std::string fromSlash(std::string_view path, PathStyle style) {
  std::string out(path);
  if (style == PathStyle::Windows) {
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
  }
  return out;
}

}  // namespace

std::size_t volumeNameLen(std::string_view path, PathStyle style) {
  if (style != PathStyle::Windows) return 0;
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.size() < 2 || !isSep(path[0], style) || !isSep(path[1], style)) return 0;
  if (hasPrefixFold(path, "\\\\.\\UNC") || hasPrefixFold(path, "\\\\?\\UNC")) {
    return uncLen(path, 8);
  }
  if (hasPrefixFold(path, "\\\\.") || hasPrefixFold(path, "\\\\?")) {
    // A device path: the volume is the prefix plus its first element.
    if (path.size() == 3) return 3;
    for (std::size_t i = 4; i < path.size(); ++i) {
      if (isSep(path[i], style)) return i;
    }
    return path.size();
  }
  return uncLen(path, 2);
}

std::string clean(std::string_view path) {
  return clean(path, nativeStyle());
}

std::string clean(std::string_view path, PathStyle style) {
  const std::size_t vol = volumeNameLen(path, style);
  const std::string_view rest = path.substr(vol);
  const char sep = sepOf(style);
  if (rest.empty()) {
    // A bare UNC volume is complete as it is; a drive alone means the
    // current folder on that drive.
    if (vol > 1 && isSep(path[0], style) && isSep(path[1], style)) return fromSlash(path, style);
    return std::string(path) + ".";
  }
  const bool rooted = isSep(rest[0], style);
  const std::size_t n = rest.size();
  std::string out;
  out.reserve(n);
  std::size_t r = 0, dotdot = 0;  // dotdot: where ".." can no longer back up
  if (rooted) {
    out += sep;
    r = dotdot = 1;
  }
  while (r < n) {
    if (isSep(rest[r], style)) {
      ++r;
    } else if (rest[r] == '.' && (r + 1 == n || isSep(rest[r + 1], style))) {
      ++r;
    } else if (rest[r] == '.' && rest[r + 1] == '.' && (r + 2 == n || isSep(rest[r + 2], style))) {
      r += 2;
      if (out.size() > dotdot) {
        std::size_t w = out.size() - 1;
        while (w > dotdot && !isSep(out[w], style)) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += sep;
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += sep;
      while (r < n && !isSep(rest[r], style)) out += rest[r++];
    }
  }
  if (out.empty()) out.push_back('.');
  if (style == PathStyle::Windows && vol == 0 && rest.substr(0, out.size()) != out) {
    // Cleaning must not turn a relative path into one with a volume:
    // "a/../c:" would otherwise become the drive "c:", and "\a\..\??\c:\x"
    // the device path "\??\c:\x".
    std::size_t firstSep = out.find_first_of("/\\");
    if (out.substr(0, firstSep).find(':') != std::string::npos) {
      out.insert(0, ".\\");
    } else if (out.size() >= 3 && isSep(out[0], style) && out[1] == '?' && out[2] == '?') {
      out.insert(0, "\\.");
    }
  }
  return fromSlash(std::string(path.substr(0, vol)) + out, style);
}

std::string join(std::initializer_list<std::string_view> elems) {
  return join(elems, nativeStyle());
}

std::string join(std::initializer_list<std::string_view> elems, PathStyle style) {
  std::string b;
  for (std::string_view e : elems) {
    if (e.empty()) continue;
    if (!b.empty()) {
      char last = b.back();
      if (style == PathStyle::Windows && isSep(last, style)) {
        // Leading separators after one already there would make "\\"
        // and with it a UNC path out of elements that are none.
        while (!e.empty() && isSep(e.front(), style)) e.remove_prefix(1);
        if (e.empty()) continue;
      } else if (style == PathStyle::Windows && last == ':') {
        // "C:" joined with "x" stays relative to the drive's current folder.
      } else {
        b += sepOf(style);
      }
    }
    b.append(e);
  }
  if (b.empty()) return b;
  return clean(b, style);
}

std::string dir(std::string_view path) {
  return dir(path, nativeStyle());
}

std::string dir(std::string_view path, PathStyle style) {
  const std::size_t vol = volumeNameLen(path, style);
  std::size_t i = path.size();
  while (i > vol && !isSep(path[i - 1], style)) --i;
  std::string d = clean(path.substr(vol, i - vol), style);
  if (d == "." && vol > 2) return std::string(path.substr(0, vol));  // a UNC volume alone
  return std::string(path.substr(0, vol)) + d;
}

Bytes::Bytes() = default;

Bytes::~Bytes() {
  release();
}

void Bytes::release() {
  if (mappedFrom_) {
    detail::InFile::unmap(data_, size_);
    mappedFrom_.reset();
  } else if (data_) {
    detail::release(data_, cap_);
  }
  data_ = nullptr;
}

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      cap_(std::exchange(other.cap_, 0)),
      mappedFrom_(std::move(other.mappedFrom_)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    cap_ = std::exchange(other.cap_, 0);
    mappedFrom_ = std::move(other.mappedFrom_);
  }
  return *this;
}

bool Bytes::unchanged() const {
  return !mappedFrom_ || mappedFrom_->unchanged();
}

std::string TooLargeError::message() const {
  return text::format("%s is larger than %d bytes", {path, static_cast<long long>(most)});
}

Result<Bytes> readFileBytes(const std::string& path, std::uint64_t most) {
  auto file = std::make_unique<detail::InFile>();
  std::size_t hint = 0;
  if (Error err = file->open(path, hint)) return {{}, err};
  // Told by the file's status before a byte is read; one that grows as it
  // is read is stopped once it has passed the bound.
  if (hint > most) return {{}, makeError<TooLargeError>(path, most)};
  Bytes bytes;
  // Below this a copy costs no more than a mapping.
  constexpr std::size_t kMapFrom = 1 << 20;
  if (hint >= kMapFrom) {
    if (const char* p = file->map(hint)) {
      bytes.data_ = const_cast<char*>(p);
      bytes.size_ = hint;
      bytes.mappedFrom_ = std::move(file);
      return {std::move(bytes), {}};
    }
  }
  // Sized from the file's status so that a large file is read in one call
  // (+1 to see its end in the same pass); others grow as they go.
  bytes.cap_ = hint > 0 ? hint + 1 : 512;
  bytes.data_ = detail::allocate(bytes.cap_);
  for (;;) {
    if (bytes.size_ == bytes.cap_) {
      char* bigger = detail::allocate(bytes.cap_ * 2);
      std::memcpy(bigger, bytes.data_, bytes.size_);
      detail::release(bytes.data_, bytes.cap_);
      bytes.data_ = bigger;
      bytes.cap_ *= 2;
    }
    auto [n, err] = file->read(bytes.data_ + bytes.size_, bytes.cap_ - bytes.size_);
    if (err) return {{}, err};
    if (n == 0) break;
    bytes.size_ += n;
    if (bytes.size_ > most) return {{}, makeError<TooLargeError>(path, most)};
  }
  return {std::move(bytes), {}};
}

Result<std::string> readFile(const std::string& path) {
  auto [bytes, err] = readFileBytes(path);
  if (err) return {{}, err};
  return {std::string(bytes.view()), {}};
}

bool within(const std::string& path, const std::string& folder) {
  std::string at = absolute(path);
  if (at.empty()) return false;
  if (!exists(folder)) {
    // Nothing can be told by identity yet, but folder may be made later.
    const std::string whole = absolute(folder);
    return !whole.empty() && at.starts_with(whole) &&
           (at.size() == whole.size() || at[whole.size()] == separator());
  }
  while (!exists(at)) {
    std::string up = dir(at);
    if (up == at) return false;
    at = std::move(up);
  }
  // Once the links are resolved, the parents along the path are the
  // folders it is in.
  if (auto [real, err] = resolve(at); !err) at = std::move(real);
  for (;;) {
    if (sameFile(at, folder)) return true;
    std::string up = dir(at);
    if (up == at) return false;
    at = std::move(up);
  }
}

Error mkdirAll(const std::string& path, unsigned mode) {
  if (isDir(path)) return {};
  if (exists(path)) return makeError<PathError>("mkdir", path, "not a directory", false);

  const PathStyle style = nativeStyle();
  const std::size_t vol = volumeNameLen(path, style);
  std::size_t i = path.size();
  while (i > vol && isSep(path[i - 1], style)) --i;
  while (i > vol && !isSep(path[i - 1], style)) --i;
  // i is now just past the separator in front of the last element; the
  // parent needs making unless it is the root or the volume itself.
  if (i > vol + 1) {
    if (Error err = mkdirAll(path.substr(0, i - 1), mode)) return err;
  }
  if (Error err = detail::mkdirOne(path, mode)) {
    // Someone else may have made it meanwhile, or path ended in "/." etc.
    if (isDir(path)) return {};
    return err;
  }
  return {};
}

namespace {
thread_local bool impatient = false;
}  // namespace

Impatient::Impatient() : was_(impatient) {
  impatient = true;
}

Impatient::~Impatient() {
  impatient = was_;
}

bool waitsOutHolds() {
  return !impatient;
}

}  // namespace yav::fs
