#include <windows.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "base/win.hpp"
#include "support/support.hpp"

namespace yavtest {

using yav::win::narrow;
using yav::win::widen;

namespace {

constexpr DWORD kTimeoutMs = 120'000;

std::wstring envValue(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring buf(n, L'\0');
  n = GetEnvironmentVariableW(name, buf.data(), n);
  buf.resize(n);
  return buf;
}

// Windows wants the environment block sorted by name without regard to case.
struct NameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

std::wstring environmentBlock(const std::map<std::string, std::string>& given) {
  std::map<std::wstring, std::wstring, NameLess> vars;
  // What any Windows program needs to start and to find the system's
  // programs; the test's own variables come on top.
  for (const wchar_t* name :
       {L"SystemRoot", L"windir", L"COMSPEC", L"PATHEXT", L"TEMP", L"TMP", L"PATH"}) {
    std::wstring v = envValue(name);
    if (!v.empty()) vars[name] = v;
  }
  for (const auto& [k, v] : given) {
    std::wstring wk = widen(k);
    vars.erase(wk);  // a given "Path" replaces "PATH"
    vars[wk] = widen(v);
  }
  std::wstring block;
  for (const auto& [k, v] : vars) {
    block += k + L"=" + v;
    block += L'\0';
  }
  block += L'\0';
  if (vars.empty()) block += L'\0';
  return block;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoteArg(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

void closeHandle(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

void drain(HANDLE h, std::string* into) {
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) into->append(buf, got);
}

}  // namespace

std::string TempDir::makeTempDir() {
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) std::abort();  // nothing can be tested without it
  std::wstring root(base, n);
  if (root.back() == L'\\') root.pop_back();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring p = root + L"\\yavtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
    if (CreateDirectoryW(p.c_str(), nullptr)) return narrow(p);
  }
  std::abort();
}

unsigned fileMode(const std::string&) {
  return 0;
}

std::string yavPath() {
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  auto slash = buf.find_last_of(L"\\/");
  return narrow(slash == std::wstring::npos ? L"yav.exe" : buf.substr(0, slash) + L"\\yav.exe");
}

RunResult runProgram(const std::string& program, const RunOptions& opts) {
  RunResult res;
  std::wstring cmd = quoteArg(widen(program));
  for (const std::string& a : opts.args) cmd += L" " + quoteArg(widen(a));
  std::wstring env = environmentBlock(opts.env);

  // A child inherits every inheritable handle of this process, not only the
  // ones given to it. Were two threads starting programs at once, one child
  // would get the other's pipe ends and keep them open, so that the other
  // child's output never ended, or its input never closed, until this one
  // exited. The inheritable ends live only while this lock is held.
  static std::mutex starting;
  std::unique_lock<std::mutex> startLock(starting);
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
         errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0) || !CreatePipe(&outRead, &outWrite, &sa, 0) ||
      !CreatePipe(&errRead, &errWrite, &sa, 0)) {
    res.err = "CreatePipe: " + yav::win::errorText(GetLastError());
    closeHandle(inRead);
    closeHandle(inWrite);
    closeHandle(outRead);
    closeHandle(outWrite);
    return res;
  }
  // Only the child's ends are inherited; ours must not keep a pipe open in
  // the child, or the end of its output would never be seen.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi = {};
  // No console of its own: a console program given a new console would take
  // itself for one started by double-click.
  // Wine, loaded by other programs, now and then refuses a start it takes a
  // moment later; a program that cannot start fails every try.
  BOOL ok = FALSE;
  DWORD createErr = 0;
  const std::wstring cwd = widen(opts.cwd);
  for (int tries = 0; tries < 3 && !ok; ++tries) {
    if (tries > 0) Sleep(200);
    ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, env.data(),
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    createErr = GetLastError();
  }
  closeHandle(inRead);
  closeHandle(outWrite);
  closeHandle(errWrite);
  startLock.unlock();
  if (!ok) {
    closeHandle(inWrite);
    closeHandle(outRead);
    closeHandle(errRead);
    res.err = "CreateProcess " + program + ": " + yav::win::errorText(createErr);
    return res;
  }
  CloseHandle(pi.hThread);
  if (opts.pid) opts.pid->store(static_cast<long>(pi.dwProcessId));

  std::thread outReader(drain, outRead, &res.out);
  std::thread errReader(drain, errRead, &res.err);
  std::thread writer([&] {
    std::string_view rest = opts.input;
    while (!rest.empty()) {
      DWORD done = 0;
      if (!WriteFile(inWrite, rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr)) break;
      rest.remove_prefix(done);
    }
    closeHandle(inWrite);
  });

  bool timedOut = WaitForSingleObject(pi.hProcess, kTimeoutMs) == WAIT_TIMEOUT;
  if (timedOut) {
    TerminateProcess(pi.hProcess, 137);
    WaitForSingleObject(pi.hProcess, INFINITE);
  }
  writer.join();
  outReader.join();
  errReader.join();
  closeHandle(outRead);
  closeHandle(errRead);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  res.status = static_cast<int>(code);
  if (timedOut) res.err += "\n[killed: still running after two minutes]";
  return res;
}

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void killNow(long pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return;
  TerminateProcess(h, 137);
  CloseHandle(h);
}

}  // namespace yavtest
