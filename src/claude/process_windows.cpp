#include <windows.h>
// These need windows.h before them.
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/text.hpp"
#include "base/win.hpp"
#include "claude/process.hpp"
#include "process/process.hpp"

namespace yav::claude::process {

// The note after a switch asks tasklist, so that every Claude Code counts,
// whatever folder it uses.
bool claudeRunning(const Context& ctx, const std::string&) {
  auto [path, lookupErr] = yav::process::findProgram("tasklist");
  if (lookupErr) return false;
  namespace proc = yav::process;
  auto [outcome, err] = proc::run({.program = path,
                                   .args = {"/FI", "IMAGENAME eq claude.exe", "/FO", "CSV", "/NH"},
                                   .in = proc::Input::Null,
                                   .out = proc::Output::Collect,
                                   .err = proc::Output::Null,
                                   .ctx = &ctx});
  if (err || outcome.failure) return false;
  return text::toLower(outcome.out).find("claude.exe") != std::string::npos;
}

namespace {

// Where a 64-bit process keeps what yav reads of it: the pointer to its
// parameters (RTL_USER_PROCESS_PARAMETERS) in its PEB, and in those the
// working folder (CurrentDirectory.DosPath, a UNICODE_STRING), the
// environment block and its size in bytes. The layout is the one
// Windows has kept since Vista; Wine keeps the same.
constexpr std::size_t kParametersAt = 0x20;
constexpr std::size_t kCurrentDirectoryAt = 0x38;
constexpr std::size_t kEnvironmentAt = 0x80;
constexpr std::size_t kEnvironmentSizeAt = 0x3f0;
// More than any environment holds; a block without its end is cut here.
constexpr std::size_t kMaxEnvironment = 1 << 20;
constexpr std::uintptr_t kPage = 4096;

bool readAt(HANDLE process, std::uintptr_t at, void* into, std::size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(at), into, size, &got) &&
         got == size;
}

template <class T>
bool readValue(HANDLE process, std::uintptr_t at, T& value) {
  return readAt(process, at, &value, sizeof value);
}

// The environment block at `at`, NAME=value each, read a page at a time up
// to the empty string that ends it (or size bytes, when known).
std::vector<std::string> environmentAt(HANDLE process, std::uintptr_t at, std::size_t size) {
  const std::size_t limit = size != 0 && size <= kMaxEnvironment ? size : kMaxEnvironment;
  std::wstring block;
  std::size_t done = 0;
  while (done < limit && block.find(std::wstring_view(L"\0\0", 2)) == std::wstring::npos) {
    // A page is mapped or not as a whole.
    std::size_t n = std::min<std::size_t>(kPage - (at + done) % kPage, limit - done);
    std::wstring chunk(n / sizeof(wchar_t), L'\0');
    if (chunk.empty() || !readAt(process, at + done, chunk.data(), n)) break;
    block += chunk;
    done += n;
  }
  std::vector<std::string> vars;
  for (std::size_t start = 0; start < block.size();) {
    std::size_t end = block.find(L'\0', start);
    if (end == std::wstring::npos || end == start) break;
    vars.push_back(win::narrow(std::wstring_view(block).substr(start, end - start)));
    start = end + 1;
  }
  return vars;
}

// The environment and working folder of the process pid; empty when it
// may not be read (another user's, a protected one) or ended meanwhile.
Seen seenAt(DWORD pid) {
  Seen seen;
  win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process.valid()) return seen;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  if (NtQueryInformationProcess(process.get(), ProcessBasicInformation, &basic, sizeof basic,
                                &length) != 0 ||
      basic.PebBaseAddress == nullptr) {
    return seen;
  }
  std::uintptr_t parameters = 0;
  if (!readValue(process.get(),
                 reinterpret_cast<std::uintptr_t>(basic.PebBaseAddress) + kParametersAt,
                 parameters) ||
      parameters == 0) {
    return seen;
  }
  std::uintptr_t environment = 0;
  std::uint64_t environmentSize = 0;
  if (readValue(process.get(), parameters + kEnvironmentAt, environment) && environment != 0) {
    if (!readValue(process.get(), parameters + kEnvironmentSizeAt, environmentSize)) {
      environmentSize = 0;
    }
    seen.env = environmentAt(process.get(), environment, environmentSize);
  }
  UNICODE_STRING cwd{};
  if (readValue(process.get(), parameters + kCurrentDirectoryAt, cwd) && cwd.Buffer != nullptr &&
      cwd.Length > 0) {
    std::wstring path(cwd.Length / sizeof(wchar_t), L'\0');
    if (readAt(process.get(), reinterpret_cast<std::uintptr_t>(cwd.Buffer), path.data(),
               cwd.Length)) {
      seen.cwd = win::narrow(path);
    }
  }
  return seen;
}

}  // namespace

std::vector<Seen> claudeProcesses(const Context& ctx) {
  std::vector<Seen> seen;
  win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return seen;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && !ctx.cancelled();
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self || _wcsicmp(entry.szExeFile, L"claude.exe") != 0) continue;
    seen.push_back(seenAt(entry.th32ProcessID));
  }
  if (ctx.cancelled()) seen.clear();
  return seen;
}

}  // namespace yav::claude::process
