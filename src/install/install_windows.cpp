// The installer on Windows: the program goes to %LocalAppData%\Programs\yav,
// and that folder goes on the user's Path in HKEY_CURRENT_USER\Environment,
// so no administrator rights are needed anywhere.

#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/text.hpp"
#include "base/win.hpp"
#include "install/install.hpp"
#include "install/pathlist.hpp"
#include "install/registry_windows.hpp"

namespace yav::install {

namespace {

// A procedure looked up by name in a system DLL at its first use, so that
// the program starts even where the procedure is missing and only the
// operation that needs it fails.
class LazyProc {
 public:
  LazyProc(const wchar_t* dll, const char* name) : dll_(dll), name_(name) {}

  template <class Fn>
  yav::Result<Fn> find() {
    if (!tried_) {
      tried_ = true;
      // Only System32: a DLL of the same name beside the program or in the
      // current folder must not be loaded instead.
      HMODULE mod = LoadLibraryExW(dll_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (mod == nullptr) {
        code_ = GetLastError();
      } else if ((proc_ = GetProcAddress(mod, name_)) == nullptr) {
        code_ = GetLastError();
      }
    }
    if (proc_ == nullptr) {
      return {nullptr,
              win::sysError(std::string("find ") + name_ + " in " + win::narrow(dll_), code_)};
    }
    // Through void* because FARPROC and Fn are unrelated function types.
    return {reinterpret_cast<Fn>(reinterpret_cast<void*>(proc_)), {}};
  }

 private:
  const wchar_t* dll_;
  const char* name_;
  bool tried_ = false;
  FARPROC proc_ = nullptr;
  DWORD code_ = 0;
};

using RegSetValueExWFn = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
using SendMessageTimeoutWFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);

LazyProc procRegSetValueExW{L"advapi32.dll", "RegSetValueExW"};
LazyProc procSendMessageTimeoutW{L"user32.dll", "SendMessageTimeoutW"};

constexpr const wchar_t* kEnvironmentKey = L"Environment";
constexpr const wchar_t* kPathValue = L"Path";
constexpr const char* kPathValueName = "HKCU\\Environment\\Path";

class KeyCloser {
 public:
  explicit KeyCloser(HKEY key) : key_(key) {}
  ~KeyCloser() { RegCloseKey(key_); }
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  HKEY key_;
};

// The path of an open file with every link resolved, in the ordinary drive
// form rather than the \\?\ form the system gives.
yav::Result<std::string> finalPath(const std::string& path) {
  HANDLE h = CreateFileW(win::widenPath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return {{}, win::pathError("open", path, GetLastError())};
  }
  win::Handle closer(h);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {{}, win::pathError("resolve", path, GetLastError())};
    // Too small a buffer gives the size needed, terminating zero included.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  std::wstring_view v = buf;
  if (v.starts_with(L"\\\\?\\UNC\\")) return {"\\\\" + win::narrow(v.substr(8)), {}};
  if (v.starts_with(L"\\\\?\\")) return {win::narrow(v.substr(4)), {}};
  return {win::narrow(v), {}};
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

bool isAbsolute(std::wstring_view p) {
  if (p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/')) return true;
  return p.starts_with(L"\\\\");
}

bool isFile(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// cmd.exe as the search path finds it, else the system's own. Relative
// entries are skipped so that the current folder never supplies it.
std::wstring findCmdExe() {
  for (const std::string& dir : env::searchPath()) {
    std::wstring entry = win::widen(dir);
    if (!isAbsolute(entry)) continue;
    if (entry.back() != L'\\' && entry.back() != L'/') entry += L'\\';
    entry += L"cmd.exe";
    if (isFile(entry)) return entry;
  }
  return systemDirectory() + L"\\cmd.exe";
}

// Starts commandLine hidden and detached, without waiting for it. Only the
// null device is handed down: an inherited pipe of ours would keep whoever
// reads our output waiting until the child ends.
Error startDetached(const std::wstring& program, std::wstring commandLine) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) return win::pathError("open", "NUL", GetLastError());
  win::Handle nulCloser(nul);

  SIZE_T attrSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::vector<unsigned char> attrBuf(attrSize);
  auto attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize)) {
    return win::sysError("InitializeProcThreadAttributeList", GetLastError());
  }
  struct AttrDeleter {
    LPPROC_THREAD_ATTRIBUTE_LIST a;
    ~AttrDeleter() { DeleteProcThreadAttributeList(a); }
  } attrDeleter{attrs};
  if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &nul, sizeof nul,
                                 nullptr, nullptr)) {
    return win::sysError("UpdateProcThreadAttribute", GetLastError());
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = nul;
  si.StartupInfo.hStdOutput = nul;
  si.StartupInfo.hStdError = nul;
  si.lpAttributeList = attrs;

  // A new process group ignores the Ctrl+C of our console. Leaving our job
  // object keeps a terminal that ends its jobs on exit from ending the child
  // with us; where the job forbids that, the child stays in it.
  DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT;
  // The child must not sit in the folder it is to delete.
  std::wstring workDir = systemDirectory();
  PROCESS_INFORMATION pi{};
  BOOL ok = FALSE;
  DWORD code = 0;
  for (DWORD extra : {DWORD{CREATE_BREAKAWAY_FROM_JOB}, DWORD{0}}) {
    std::wstring line = commandLine;  // CreateProcessW may write into it
    ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags | extra,
                        nullptr, workDir.c_str(), &si.StartupInfo, &pi);
    if (ok) break;
    code = GetLastError();
    if (code != ERROR_ACCESS_DENIED) break;
  }
  if (!ok) return win::pathError("start", win::narrow(program), code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

// An entry as the system reads it, its %VARIABLE% references expanded: the
// Path may name the install folder as %LOCALAPPDATA%\Programs\yav.
std::string expandEntry(std::string_view entry) {
  const std::wstring w = win::widen(entry);
  std::wstring buf(w.size() + 256, L'\0');
  for (;;) {
    DWORD n = ExpandEnvironmentStringsW(w.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string(entry);
    // The size needed comes back, terminating zero included, when it is
    // more than was given.
    if (n <= buf.size()) {
      buf.resize(n - 1);
      return win::narrow(buf);
    }
    buf.resize(n);
  }
}

}  // namespace

yav::Result<std::string> currentExe() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {{}, win::sysError("GetModuleFileNameW", GetLastError())};
    // A full buffer means the name was cut short.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    if (buf.size() >= 0x10000) {
      return {{}, win::sysError("GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER)};
    }
    buf.resize(buf.size() * 2);
  }
  return finalPath(win::narrow(buf));
}

yav::Result<std::string> defaultDir() {
  std::string local = env::get("LocalAppData");
  if (local.empty()) return {{}, newError("%LocalAppData% is not defined")};
  return {fs::join({local, "Programs", "yav"}), {}};
}

bool samePath(const std::string& a, const std::string& b) {
  return text::equalFold(fs::clean(a), fs::clean(b));
}

std::string exeName() {
  return "yav.exe";
}

Error checkRemovable(const std::string& dir, bool runningInstalled) {
  // The folder is handed to cmd.exe inside double quotes, where cmd.exe
  // still expands %NAME% and a '"' would end the quoted part.
  if (runningInstalled && dir.find_first_of("\"%") != std::string::npos) {
    return newError("cannot remove \"" + dir +
                    "\" while yav runs from it: the name holds '\"' or '%', which cmd.exe "
                    "would misread; uninstall with another copy of yav or delete the folder "
                    "by hand");
  }
  return {};
}

Error removeInstalled(const std::string& dir, bool runningInstalled) {
  if (!runningInstalled) return fs::removeAll(dir);
  if (Error e = checkRemovable(dir, runningInstalled)) return e;
  // A running program's file cannot be deleted, so a hidden cmd.exe waits
  // about two seconds (three pings of the loopback address), by which time
  // this program has exited, and then deletes the folder.
  std::wstring line =
      L"cmd.exe /c ping -n 3 127.0.0.1 >nul & rd /s /q \"" + win::widen(dir) + L"\"";
  return startDetached(findCmdExe(), line);
}

yav::Result<HKEY> openEnvironmentKey(std::uint32_t access) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kEnvironmentKey, 0, access, &key);
  if (rc != ERROR_SUCCESS) {
    return {nullptr, win::sysError("open registry key HKCU\\Environment", rc)};
  }
  return {key, {}};
}

yav::Result<UserPath> readUserPath() {
  auto [key, err] = openEnvironmentKey(KEY_QUERY_VALUE);
  if (err) return {{}, err};
  KeyCloser closer(key);

  DWORD type = 0;
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExW(key, kPathValue, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return {{"", REG_EXPAND_SZ}, {}};
  if (rc != ERROR_SUCCESS) return {{}, win::sysError(std::string("read ") + kPathValueName, rc)};
  if (!editableType(type)) return {{"", type}, {}};

  // One unit past the data guarantees a terminating zero even when the
  // stored text lacks one.
  std::vector<wchar_t> buf(size / 2 + 1, L'\0');
  DWORD got = size;
  rc = RegQueryValueExW(key, kPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
  if (rc != ERROR_SUCCESS) return {{}, win::sysError(std::string("read ") + kPathValueName, rc)};
  // Changed by someone else between the two queries.
  if (!editableType(type)) return {{"", type}, {}};
  // An odd byte count fills part of the extra unit, so the zero is searched
  // for within the buffer rather than trusted to be there.
  std::wstring_view text(buf.data(), buf.size());
  text = text.substr(0, text.find(L'\0'));
  return {{win::narrow(text), type}, {}};
}

Error writeUserPath(const std::string& text, std::uint32_t type) {
  auto [key, err] = openEnvironmentKey(KEY_SET_VALUE);
  if (err) return err;
  KeyCloser closer(key);

  if (text.find('\0') != std::string::npos) {
    return newError(std::string("cannot write ") + kPathValueName +
                    ": the text contains a zero character");
  }
  std::wstring data = win::widen(text);
  auto [setValue, findErr] = procRegSetValueExW.find<RegSetValueExWFn>();
  if (findErr) return findErr;
  LSTATUS rc = setValue(key, kPathValue, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) return win::sysError(std::string("write ") + kPathValueName, rc);
  broadcastEnvironmentChange();
  return {};
}

void broadcastEnvironmentChange() {
  auto [send, err] = procSendMessageTimeoutW.find<SendMessageTimeoutWFn>();
  if (err) return;
  DWORD_PTR result = 0;
  send(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
       SMTO_ABORTIFHUNG, 5000, &result);
}

std::string typeName(std::uint32_t type) {
  static constexpr const char* kNames[] = {
      "REG_NONE",
      "REG_SZ",
      "REG_EXPAND_SZ",
      "REG_BINARY",
      "REG_DWORD",
      "REG_DWORD_BIG_ENDIAN",
      "REG_LINK",
      "REG_MULTI_SZ",
      "REG_RESOURCE_LIST",
      "REG_FULL_RESOURCE_DESCRIPTOR",
      "REG_RESOURCE_REQUIREMENTS_LIST",
      "REG_QWORD",
  };
  if (type < std::size(kNames)) return kNames[type];
  return "type " + std::to_string(type);
}

yav::Result<PathAddition> addToUserPath(const std::string& dir) {
  auto [path, err] = readUserPath();
  if (err) return {{}, err};
  if (!editableType(path.type)) return {{false, typeName(path.type)}, {}};
  PathEdit edit = addPathEntry(path.text, dir, expandEntry);
  if (!edit.changed) return {{}, {}};
  // The system would cut a longer value short, losing the entries at its end.
  if (std::size_t length = win::widen(edit.text).size(); length > kMaxPathSetting) {
    return {{false, "", length}, {}};
  }
  if (Error werr = writeUserPath(edit.text, path.type)) return {{}, werr};
  return {{true, ""}, {}};
}

Error removeFromUserPath(const std::string& dir) {
  auto [path, err] = readUserPath();
  if (err) return err;
  if (!editableType(path.type)) return {};
  PathEdit edit = removePathEntry(path.text, dir, expandEntry);
  if (!edit.changed) return {};
  return writeUserPath(edit.text, path.type);
}

bool onPath(const std::string& dir) {
  auto [path, err] = readUserPath();
  if (err) return false;
  return !addPathEntry(path.text, dir, expandEntry).changed;
}

}  // namespace yav::install
