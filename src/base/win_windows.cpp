#include <windows.h>

#include <utility>

#include "base/fs.hpp"
#include "base/text.hpp"
#include "base/win.hpp"

namespace yav::win {

namespace {

bool isNotExistCode(unsigned long code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH;
}

std::string formatMessage(unsigned long code, DWORD lang) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, lang, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  if (n == 0 || buf == nullptr) return {};
  while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
  // The text goes inside yav's own sentences, which end as they need to.
  if (n > 0 && buf[n - 1] == L'.') --n;
  std::string text = narrow(std::wstring_view(buf, n));
  LocalFree(buf);
  return text;
}

}  // namespace

std::wstring widen(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const text::Rune r = text::decodeRune(s, i);
    i += r.size;
    char32_t cp = r.cp;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
  }
  return out;
}

std::string narrow(std::wstring_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      text::appendRune(out, 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      // An unpaired surrogate is encoded as U+FFFD.
      text::appendRune(out, u);
    }
  }
  return out;
}

std::wstring systemDirectory() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    UINT n = GetSystemDirectoryW(buf.data(), static_cast<UINT>(buf.size()));
    if (n == 0) return L"C:\\Windows\\System32";
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n);
  }
}

namespace {

// Whether a name in path ends in a dot or a blank ("." and ".." are no
// names). The system's own reading drops those, so that "cfg." means
// "cfg", where Claude Code, whose runtime hands the system absolute paths
// with the "\\?\" prefix, uses a folder named "cfg." itself.
bool endsANameInDotOrBlank(std::string_view path) {
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = at;
    while (end < path.size() && !sep(path[end])) ++end;
    std::string_view name = path.substr(at, end - at);
    if (!name.empty() && name != "." && name != ".." &&
        (name.back() == '.' || name.back() == ' ')) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The current folder, "" when it can't be told.
std::string currentFolder() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buf(n, L'\0');
  DWORD m = GetCurrentDirectoryW(n, buf.data());
  if (m == 0 || m >= n) return {};
  buf.resize(m);
  return narrow(buf);
}

}  // namespace

std::wstring widenPath(std::string_view path) {
  const bool literal = endsANameInDotOrBlank(path);
  // Below 248 the classic APIs take any path (folders need room for a file
  // name of 8.3 form, hence not 260).
  if (path.size() < 248 && !literal) return widen(path);
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 4 && sep(path[0]) && sep(path[1]) && (path[2] == '?' || path[2] == '.') &&
      sep(path[3])) {
    return widen(path);  // already a device path, taken literally
  }
  // The prefix also turns off the system's own cleaning of ".", ".." and
  // '/', so the path is cleaned here first.
  std::string c = fs::clean(path, fs::PathStyle::Windows);
  if (literal && fs::volumeNameLen(c, fs::PathStyle::Windows) == 0 && !sep(c[0])) {
    // Relative: made absolute here, since the system's way would drop the
    // dots.
    if (std::string here = currentFolder(); !here.empty()) {
      c = fs::join({here, c}, fs::PathStyle::Windows);
    }
  }
  if (c.size() >= 3 && c[1] == ':' && c[2] == '\\') return L"\\\\?\\" + widen(c);
  if (c.size() >= 3 && c[0] == '\\' && c[1] == '\\' && c[2] != '\\') {
    return L"\\\\?\\UNC\\" + widen(std::string_view(c).substr(2));
  }
  return widen(path);  // relative: the system resolves it, within its limits
}

std::string errorText(unsigned long code) {
  // English first so that error texts read the same on every machine, then
  // whatever language the system has the message in.
  std::string text = formatMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = formatMessage(code, 0);
  if (text.empty()) text = "winapi error #" + std::to_string(code);
  return text;
}

Error pathError(std::string op, std::string path, unsigned long code) {
  return makeError<PathError>(std::move(op), std::move(path), errorText(code),
                              isNotExistCode(code));
}

std::string SysError::message() const {
  return op + ": " + errorText(code);
}

Error sysError(std::string op, unsigned long code) {
  return makeError<SysError>(std::move(op), code);
}

namespace {
// FILETIME counts 100 ns ticks since 1601; Time counts from 1970.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;
}  // namespace

timeutil::Time fromFileTime(const FILETIME& ft) {
  std::int64_t ticks =
      (static_cast<std::int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - kEpochTicks;
  std::int64_t sec = ticks / 10'000'000;
  std::int64_t rem = ticks % 10'000'000;
  if (rem < 0) {
    rem += 10'000'000;
    --sec;
  }
  return {sec, static_cast<std::int32_t>(rem * 100), false};
}

FILETIME toFileTime(const timeutil::Time& t) {
  std::int64_t ticks = t.sec * 10'000'000 + t.nsec / 100 + kEpochTicks;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return ft;
}

Handle::Handle(void* h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}

Handle::~Handle() {
  if (h_ != nullptr) CloseHandle(h_);
}

Handle::Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}

Handle& Handle::operator=(Handle&& o) noexcept {
  if (this != &o) {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = std::exchange(o.h_, nullptr);
  }
  return *this;
}

}  // namespace yav::win
