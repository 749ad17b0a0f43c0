// Helpers for the Windows layer only: UTF-8 <-> UTF-16 at the edge, and
// errors carrying a Windows error code with the system's message.
#pragma once
#ifdef _WIN32

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/time.hpp"

struct _FILETIME;

namespace yav::win {

// A HANDLE (void*) that is closed when this goes. INVALID_HANDLE_VALUE, what
// some calls give for none, is taken for none.
class Handle {
 public:
  Handle() = default;
  explicit Handle(void* h);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept;
  Handle& operator=(Handle&& o) noexcept;
  bool valid() const { return h_ != nullptr; }
  void* get() const { return h_; }
  // For a call that hands a new HANDLE back through a pointer.
  void** out() { return &h_; }

 private:
  void* h_ = nullptr;
};

// The head of REPARSE_DATA_BUFFER (ntifs.h, which is no part of the
// user-mode headers) in its mount-point form; the names follow it, placed
// by byte offsets and lengths into the rest. The symbolic-link form has a
// word of flags more before them.
struct ReparseHead {
  std::uint32_t tag;
  std::uint16_t dataLength;  // what follows the first eight bytes
  std::uint16_t reserved;
  std::uint16_t substituteOffset;
  std::uint16_t substituteLength;
  std::uint16_t printOffset;
  std::uint16_t printLength;
};
struct SymlinkReparseHead : ReparseHead {
  std::uint32_t flags;
};
// The part of the buffer that dataLength does not count.
constexpr std::size_t kReparseHeadFixed = 8;

// A FILETIME (100 ns ticks since 1601) as a Time, and back.
timeutil::Time fromFileTime(const _FILETIME& ft);
_FILETIME toFileTime(const timeutil::Time& t);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring widen(std::string_view s);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view s);

// The system folder (C:\Windows\System32), from the system itself rather
// than the environment.
std::wstring systemDirectory();

// A path for the wide file APIs: widened, and for a long absolute path
// (248 characters and more) cleaned and given the "\\?\" prefix that lifts
// the MAX_PATH limit.
std::wstring widenPath(std::string_view path);

// The system's message for a Windows error code, without the period and the
// line end that close it.
std::string errorText(unsigned long code);

// A PathError for a failed call on path with the given Windows error code.
Error pathError(std::string op, std::string path, unsigned long code);

// A plain error "op: message" that carries the Windows error code.
struct SysError : ErrorValue {
  std::string op;
  unsigned long code;
  SysError(std::string op_, unsigned long code_) : op(std::move(op_)), code(code_) {}
  std::string message() const override;
};
Error sysError(std::string op, unsigned long code);

}  // namespace yav::win

#endif
