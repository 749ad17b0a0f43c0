// Colour and the double-click test on the Windows console.
#include <windows.h>

#include "cli/app.hpp"

namespace yav::cli {

namespace {

constexpr DWORD kVirtualTerminalProcessing = 0x4;

template <class Fn>
Fn kernel32Proc(const char* name) {
  HMODULE k = GetModuleHandleW(L"kernel32.dll");
  return k ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(k, name))) : nullptr;
}

}  // namespace

bool enableANSI() {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(h, &mode)) return false;
  if (mode & kVirtualTerminalProcessing) return true;
  using SetModeFn = BOOL(WINAPI*)(HANDLE, DWORD);
  static const SetModeFn setMode = kernel32Proc<SetModeFn>("SetConsoleMode");
  return setMode != nullptr && setMode(h, mode | kVirtualTerminalProcessing) != 0;
}

bool startedByDoubleClick() {
  using ListFn = DWORD(WINAPI*)(LPDWORD, DWORD);
  static const ListFn list = kernel32Proc<ListFn>("GetConsoleProcessList");
  if (list == nullptr) return false;
  DWORD ids[2] = {0, 0};
  return list(ids, 2) == 1;
}

MsgKey newTerminalStep() {
  return MsgNextStep1;
}

MsgKey completionStep() {
  return MsgNextStepCompletion;
}

}  // namespace yav::cli
