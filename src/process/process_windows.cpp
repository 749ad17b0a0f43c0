#include <windows.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string_view>
#include <thread>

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
  // Never %ComSpec% nor PATH: the environment must not choose the
  // interpreter.
  return win::systemDirectory() + L"\\cmd.exe";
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

// A child's standard handles (inheritable), and yav's ends of the pipes to
// it.
struct Streams {
  Handle in, out, err;
  Handle toChild, fromOut, fromErr;
};

// A pipe whose one end the child inherits and whose other end stays ours.
Error makePipe(Handle& ours, Handle& childs, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle readEnd, writeEnd;
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &sa, 0)) {
    return win::sysError("pipe", GetLastError());
  }
  ours = std::move(childReads ? writeEnd : readEnd);
  childs = std::move(childReads ? readEnd : writeEnd);
  if (!SetHandleInformation(ours.get(), HANDLE_FLAG_INHERIT, 0)) {
    return win::sysError("pipe", GetLastError());
  }
  return {};
}

Error openNul(Handle& h) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  h = Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &sa, OPEN_EXISTING, 0, nullptr));
  if (!h.valid()) return win::pathError("open", "NUL", GetLastError());
  return {};
}

Error setUp(const Launch& launch, Streams& s) {
  const bool detached = launch.role == Role::Detached;
  const Input in = detached ? Input::Null : launch.in;
  const Output out = detached ? Output::Null : launch.out;
  const Output err = detached ? Output::Null : launch.err;
  if (in == Input::Inherit) s.in = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  if (in == Input::Null) {
    if (Error e = openNul(s.in)) return e;
  }
  if (in == Input::Text) {
    if (Error e = makePipe(s.toChild, s.in, true)) return e;
  }
  struct {
    Output how;
    DWORD std;
    Handle& child;
    Handle& ours;
  } outputs[] = {{out, STD_OUTPUT_HANDLE, s.out, s.fromOut},
                 {err, STD_ERROR_HANDLE, s.err, s.fromErr}};
  for (auto& o : outputs) {
    if (o.how == Output::Inherit) o.child = inheritable(GetStdHandle(o.std));
    if (o.how == Output::Null) {
      if (Error e = openNul(o.child)) return e;
    }
    if (o.how == Output::Collect) {
      if (Error e = makePipe(o.ours, o.child, false)) return e;
    }
  }
  return {};
}

// The list of handles a child may inherit, which CreateProcessW takes
// through a thread attribute list.
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  ~HandleList() {
    if (initialized_) DeleteProcThreadAttributeList(attrs());
  }
  // Every handle it names, and no other, is the child's.
  Error build() {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buf_.resize(size);
    if (size == 0 || !InitializeProcThreadAttributeList(attrs(), 1, 0, &size)) {
      return win::sysError("InitializeProcThreadAttributeList", GetLastError());
    }
    initialized_ = true;
    if (!UpdateProcThreadAttribute(attrs(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return win::sysError("UpdateProcThreadAttribute", GetLastError());
    }
    return {};
  }
  LPPROC_THREAD_ATTRIBUTE_LIST attrs() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
  }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> buf_;
  bool initialized_ = false;
};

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

// Starts the launch's program with the child's handles of s. Only those handles
// and the files the launch gives are passed on, so that no other handle of ours,
// such as a pipe end, keeps living in the child.
Result<Handle> start(const Launch& launch, Streams& s) {
  std::wstring app;
  std::wstring line;
  if (!launch.windowsCommandLine.empty()) {
    app = win::widen(launch.program);
    line = win::widen(launch.windowsCommandLine);
  } else if (isBatchFile(launch.program)) {
    if (Error e = checkBatchArgs(launch.program, launch.args)) return {Handle(), e};
    app = systemCmdExe();
    line = win::widen(batchCommandLine(win::narrow(app), launch.program, launch.args));
  } else {
    app = win::widen(launch.program);
    line = win::widen(windowsCommandLine(launch.program, launch.args));
  }

  // Copies of the same open files, so that what they hold lasts as long as
  // the child does, even when yav is ended before it.
  std::vector<Handle> given;
  for (std::intptr_t h : launch.inherit) {
    given.push_back(inheritable(reinterpret_cast<HANDLE>(h)));
    if (!given.back().valid())
      return {Handle(), win::pathError("start", launch.program, GetLastError())};
  }
  std::vector<HANDLE> handles;
  for (const Handle* h : {&s.in, &s.out, &s.err}) {
    if (h->valid() && std::find(handles.begin(), handles.end(), h->get()) == handles.end()) {
      handles.push_back(h->get());
    }
  }
  for (const Handle& h : given) handles.push_back(h.get());
  const bool inherits = !handles.empty();
  HandleList list(std::move(handles));
  if (inherits) {
    if (Error e = list.build()) return {Handle(), e};
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = s.in.get();
  si.StartupInfo.hStdOutput = s.out.get();
  si.StartupInfo.hStdError = s.err.get();
  DWORD flags = 0;
  if (inherits) {
    si.lpAttributeList = list.attrs();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  std::wstring block;
  if (!launch.env.empty()) {
    block = changedEnvironment(launch.env);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  std::wstring workDir;
  const bool detached = launch.role == Role::Detached;
  if (detached) {
    si.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    // A new process group ignores the Ctrl+C of our console.
    flags |= CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP;
    workDir = win::systemDirectory();
  }

  PROCESS_INFORMATION pi{};
  BOOL ok = FALSE;
  DWORD code = 0;
  // Leaving our job object keeps a terminal that ends its jobs on exit from
  // ending a detached child with us; where the job forbids that, the child
  // stays in it.
  const DWORD tries[] = {DWORD{CREATE_BREAKAWAY_FROM_JOB}, DWORD{0}};
  for (DWORD extra : std::span<const DWORD>(tries).subspan(detached ? 0 : 1)) {
    std::wstring commandLine = line;  // CreateProcessW may write into it
    ok = CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, inherits, flags | extra,
                        block.empty() ? nullptr : block.data(),
                        workDir.empty() ? nullptr : workDir.c_str(), &si.StartupInfo, &pi);
    if (ok) break;
    code = GetLastError();
    if (code != ERROR_ACCESS_DENIED) break;
  }
  if (!ok) return {Handle(), win::pathError("start", launch.program, code)};
  CloseHandle(pi.hThread);
  // Only the child may hold its ends now, so that their end shows.
  s.in = Handle();
  s.out = Handle();
  s.err = Handle();
  return {Handle(pi.hProcess), {}};
}

// Whatever the pipe holds now, without waiting for more.
void drain(HANDLE pipe, std::string& out) {
  if (pipe == nullptr) return;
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

Outcome ended(DWORD code) {
  Outcome outcome;
  outcome.status = static_cast<int>(code);
  if (code != 0) outcome.failure = makeError<ExitError>(code);
  return outcome;
}

// Waits for a helper, feeding it its input and collecting what it writes;
// ends it when the context is cancelled or its time is up first.
Result<Outcome> awaitHelper(const Launch& launch, HANDLE process, Streams& s) {
  // A pipe only takes so much before its reader reads, so the input goes in
  // from a thread of its own while this one collects.
  std::thread writer;
  if (s.toChild.valid()) {
    writer = std::thread([pipe = std::move(s.toChild), &input = launch.input] {
      std::size_t written = 0;
      while (written < input.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 1 << 16));
        DWORD wrote = 0;
        if (!WriteFile(pipe.get(), input.data() + written, chunk, &wrote, nullptr)) break;
        written += wrote;
      }
    });
  }
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join{writer};

  Outcome collected;
  const bool limited = launch.limit.count() > 0;
  const auto deadline = std::chrono::steady_clock::now() + launch.limit;
  const bool polls = launch.ctx != nullptr || limited || s.fromOut.valid() || s.fromErr.valid();
  for (;;) {
    DWORD w = WaitForSingleObject(process, polls ? kPollMillis : INFINITE);
    drain(s.fromOut.get(), collected.out);
    drain(s.fromErr.get(), collected.err);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_FAILED) return {{}, win::sysError("wait", GetLastError())};
    Error why;
    if (launch.ctx != nullptr && launch.ctx->cancelled()) {
      why = ErrInterrupted;
    } else if (limited && std::chrono::steady_clock::now() >= deadline) {
      why = ErrTimedOut;
    }
    if (why) {
      // The console's Ctrl+C reached the child too; whatever is left of it
      // (a batch file's "Terminate batch job?" question, say) goes now.
      TerminateProcess(process, 1);
      WaitForSingleObject(process, kTerminateWaitMillis);
      return {{}, why};
    }
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return {{}, win::sysError("wait", GetLastError())};
  Outcome outcome = ended(code);
  outcome.out = std::move(collected.out);
  outcome.err = std::move(collected.err);
  return {std::move(outcome), {}};
}

Result<Outcome> awaitHandedOver(const Launch& launch, HANDLE process) {
  // The console gives Ctrl+C to the child as to us, and the interrupt
  // handler keeps it from ending yav; the child alone decides what it means.
  SetConsoleCtrlHandler(holdOnClose, TRUE);
  DWORD w = WaitForSingleObject(process, INFINITE);
  DWORD waitErr = w == WAIT_FAILED ? GetLastError() : 0;
  SetConsoleCtrlHandler(holdOnClose, FALSE);
  if (w == WAIT_FAILED) return {{}, win::pathError("wait", launch.program, waitErr)};
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    return {{}, win::pathError("wait", launch.program, GetLastError())};
  }
  return {ended(code), {}};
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

Result<Outcome> run(const Launch& launch) {
  Streams s;
  if (Error e = setUp(launch, s)) return {{}, e};
  auto [process, err] = start(launch, s);
  if (err) return {{}, err};
  switch (launch.role) {
    case Role::Detached:
      return {Outcome{}, {}};
    case Role::HandedOver:
      return awaitHandedOver(launch, process.get());
    case Role::Helper:
      break;
  }
  return awaitHelper(launch, process.get(), s);
}

}  // namespace yav::process
