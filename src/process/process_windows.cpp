#include <windows.h>

#include <algorithm>
#include <string_view>

#include "base/env.hpp"
#include "base/text.hpp"
#include "base/win.hpp"
#include "process/process.hpp"

namespace yav::process {

namespace {

// How often a wait looks at the context, and how long to wait for a child
// that TerminateProcess was told to end.
constexpr DWORD kPollMillis = 20;
constexpr DWORD kTerminateWaitMillis = 5000;

bool isSlash(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Only "X:\..." and UNC paths are absolute; "X:dir" and "\dir" depend on the
// current folder or drive.
bool isAbsolute(std::wstring_view p) {
  if (p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
      p[1] == L':' && isSlash(p[2])) {
    return true;
  }
  return p.size() >= 2 && isSlash(p[0]) && isSlash(p[1]);
}

std::vector<std::wstring> extensions() {
  std::string value = env::get("PATHEXT");
  if (value.empty()) value = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::wstring> exts;
  for (const std::string& entry : env::splitList(value)) {
    if (entry.empty()) continue;
    std::wstring e = win::widen(entry);
    if (e[0] != L'.') e.insert(e.begin(), L'.');
    exts.push_back(std::move(e));
  }
  return exts;
}

bool isFile(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring systemCmdExe() {
  // Never %ComSpec%: the environment must not choose the interpreter.
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  std::wstring dir = (n > 0 && n < MAX_PATH) ? std::wstring(buf, n) : L"C:\\Windows\\System32";
  return dir + L"\\cmd.exe";
}

using win::Handle;

// An inheritable copy of h for one child (none when h is none).
Handle inheritable(HANDLE h) {
  Handle dup;
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return dup;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), dup.out(), 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return Handle();
  }
  return dup;
}

Handle openNul() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// Starts path with args, its standard handles given (inheritable ones, or
// none), and with env as its environment block when given (else ours).
// Only those handles are passed on, so that no other handle of ours, such
// as a pipe end, keeps living in the child.
Result<Handle> start(const std::string& path, const std::vector<std::string>& args, HANDLE in,
                     HANDLE out, HANDLE err, const std::wstring* env = nullptr,
                     const std::vector<HANDLE>& extra = {}) {
  std::wstring app;
  std::wstring line;
  if (isBatchFile(path)) {
    if (Error e = checkBatchArgs(path, args)) return {Handle(), e};
    app = systemCmdExe();
    line = win::widen(batchCommandLine(win::narrow(app), path, args));
  } else {
    app = win::widen(path);
    line = win::widen(windowsCommandLine(path, args));
  }

  std::vector<HANDLE> list;
  for (HANDLE h : {in, out, err}) {
    if (h) list.push_back(h);
  }
  for (HANDLE h : extra) {
    if (h) list.push_back(h);
  }
  const DWORD count = static_cast<DWORD>(list.size());
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attrBuf(size);
  auto attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuf.data());
  bool initialized = size > 0 && InitializeProcThreadAttributeList(attrs, 1, 0, &size);
  bool restricted =
      initialized && count > 0 &&
      UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list.data(),
                                count * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = restricted ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  if (restricted) si.lpAttributeList = attrs;
  DWORD flags = restricted ? EXTENDED_STARTUPINFO_PRESENT : 0;
  void* block = nullptr;
  if (env != nullptr) {
    flags |= CREATE_UNICODE_ENVIRONMENT;
    block = const_cast<wchar_t*>(env->data());
  }

  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, count > 0, flags, block,
                           nullptr, &si.StartupInfo, &pi);
  DWORD code = GetLastError();
  if (initialized) DeleteProcThreadAttributeList(attrs);
  if (!ok) return {Handle(), win::pathError("start", path, code)};
  CloseHandle(pi.hThread);
  return {Handle(pi.hProcess), {}};
}

// Waits for the child, calling tick between looks; ends it when ctx is
// cancelled first.
template <class Tick>
Error await(const Context& ctx, HANDLE process, Tick&& tick) {
  for (;;) {
    DWORD w = WaitForSingleObject(process, kPollMillis);
    tick();
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_FAILED) return win::sysError("wait", GetLastError());
    if (ctx.cancelled()) {
      // The console's Ctrl+C reached the child too; whatever is left of it
      // (a batch file's "Terminate batch job?" question, say) goes now.
      TerminateProcess(process, 1);
      WaitForSingleObject(process, kTerminateWaitMillis);
      return ErrInterrupted;
    }
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return win::sysError("wait", GetLastError());
  return code == 0 ? Error() : makeError<ExitError>(code);
}

// Whatever the pipe holds now, without waiting for more.
void drain(HANDLE pipe, std::string& out) {
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) return;
    char buf[4096];
    DWORD got = 0;
    DWORD want = avail < sizeof buf ? avail : static_cast<DWORD>(sizeof buf);
    if (!ReadFile(pipe, buf, want, &got, nullptr) || got == 0) return;
    out.append(buf, got);
  }
}

}  // namespace

Result<std::string> runCollect(const Context& ctx, const std::string& path,
                               const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
    return {{}, win::sysError("pipe", GetLastError())};
  }
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  Handle nul = openNul();
  auto [process, err] = start(path, args, nul.get(), writeEnd.get(), nul.get());
  if (err) return {{}, err};
  // Only the child may hold the write end now, so that its end shows.
  writeEnd = Handle();
  std::string out;
  err = await(ctx, process.get(), [&] { drain(readEnd.get(), out); });
  if (err) return {{}, err};
  return {out, {}};
}

namespace {

// The name part of an environment entry. The hidden entries that keep each
// drive's current folder ("=C:=C:\dir") start with '=', which belongs to
// their name.
std::wstring_view envName(std::wstring_view entry) {
  std::size_t eq = entry.find(L'=', 1);
  return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

// Windows compares variable names without regard to case, as the system's
// own ordinal upper-casing does it.
int compareNames(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) -
         CSTR_EQUAL;
}

// Hidden entries first, as Windows keeps them, then by name.
bool entryBefore(std::wstring_view a, std::wstring_view b) {
  bool hiddenA = a[0] == L'=', hiddenB = b[0] == L'=';
  if (hiddenA || hiddenB) return hiddenA && !hiddenB;
  return compareNames(envName(a), envName(b)) < 0;
}

// Our environment block with the changes made, ready for
// CREATE_UNICODE_ENVIRONMENT: a changed name's old entry goes and its new
// value comes in. Windows looks names up in a block it takes to be sorted,
// so the block is sorted, whatever order ours had.
std::wstring changedEnvironment(const std::vector<EnvChange>& changes) {
  std::vector<std::wstring> names;
  for (const EnvChange& c : changes) names.push_back(win::widen(c.name));
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0';) {
      std::wstring_view entry(p);
      p += entry.size() + 1;
      bool changed = false;
      for (const std::wstring& n : names) changed = changed || compareNames(envName(entry), n) == 0;
      if (!changed) entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!changes[i].remove) entries.push_back(names[i] + L"=" + win::widen(changes[i].value));
  }
  std::stable_sort(entries.begin(), entries.end(), entryBefore);
  std::wstring out;
  for (const std::wstring& e : entries) {
    out += e;
    out.push_back(L'\0');
  }
  // An empty block still needs its two terminating NULs.
  if (out.empty()) out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

// While a handed-over child runs, a closing console, logoff or shutdown
// reaches the child as well; holding the event here keeps the default
// handler from ending yav at once, so that yav finishes after the child in
// the time the system grants. Ctrl+C and Ctrl+Break go on to the other
// handlers.
BOOL WINAPI holdOnClose(DWORD type) {
  if (type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT && type != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

Result<std::string> findProgram(const std::string& name) {
  std::vector<std::wstring> exts = extensions();
  std::wstring wname = win::widen(name);
  for (const std::string& entry : env::searchPath()) {
    std::wstring dir = win::widen(entry);
    // Relative entries would make the current folder a source of programs.
    if (dir.empty() || !isAbsolute(dir)) continue;
    if (!isSlash(dir.back())) dir.push_back(L'\\');
    for (const std::wstring& ext : exts) {
      std::wstring candidate = dir + wname + ext;
      if (isFile(candidate)) return {win::narrow(candidate), {}};
    }
  }
  return {{}, makeError<PathError>("find", name, "executable file not found in %PATH%", true)};
}

Error runAttached(const Context& ctx, const std::string& path,
                  const std::vector<std::string>& args) {
  Handle in = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  Handle out = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  Handle err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  auto [process, startErr] = start(path, args, in.get(), out.get(), err.get());
  if (startErr) return startErr;
  return await(ctx, process.get(), [] {});
}

Result<int> runHandedOver(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<EnvChange>& env,
                          const std::vector<std::intptr_t>& inherit) {
  Handle in = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  Handle out = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  Handle err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  const std::wstring block = changedEnvironment(env);
  // Copies of the same open files, so that what they hold lasts as long as
  // the child does, even when yav is ended before it.
  std::vector<Handle> given;
  std::vector<HANDLE> extra;
  for (std::intptr_t h : inherit) {
    given.push_back(inheritable(reinterpret_cast<HANDLE>(h)));
    extra.push_back(given.back().get());
  }
  auto [process, startErr] = start(path, args, in.get(), out.get(), err.get(), &block, extra);
  if (startErr) return {1, startErr};
  // The console gives Ctrl+C to the child as to us, and the interrupt
  // handler keeps it from ending yav; the child alone decides what it means.
  SetConsoleCtrlHandler(holdOnClose, TRUE);
  DWORD w = WaitForSingleObject(process.get(), INFINITE);
  DWORD waitErr = w == WAIT_FAILED ? GetLastError() : 0;
  SetConsoleCtrlHandler(holdOnClose, FALSE);
  if (w == WAIT_FAILED) return {1, win::pathError("wait", path, waitErr)};
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    return {1, win::pathError("wait", path, GetLastError())};
  }
  return {static_cast<int>(code), {}};
}

}  // namespace yav::process
