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
#include "process/process.hpp"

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
  return fs::resolve(win::narrow(buf));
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
  return process::run({.program = win::narrow(win::systemDirectory()) + "\\cmd.exe",
                       .role = process::Role::Detached,
                       .windowsCommandLine =
                           "cmd.exe /c ping -n 3 127.0.0.1 >nul & rd /s /q \"" + dir + "\""})
      .err;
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
