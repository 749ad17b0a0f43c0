// yav_launcher <program> [<argument>...]
//
// A launcher that hands nothing inherited on, as a batch file's `start`
// may: it starts the rest of its own command line as a detached process
// that inherits no handle, and exits at once without waiting for it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// What follows the first argument of a command line, as the C runtime
// splits it: a quoted first argument ends at its closing quote.
const wchar_t* afterFirst(const wchar_t* line) {
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') quoted = !quoted;
    if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int wmain() {
  std::wstring rest = afterFirst(GetCommandLineW());
  if (rest.empty()) {
    std::fputs("usage: yav_launcher <program> [<argument>...]\n", stderr);
    return 2;
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, rest.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    return 1;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
