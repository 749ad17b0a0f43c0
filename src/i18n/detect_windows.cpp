// The system language on Windows: the user's display language, then the
// regional locale. Either one being Vietnamese is enough, since people often
// keep an English display language with a Vietnamese region.
#include <windows.h>

#include <string_view>

#include "base/win.hpp"
#include "i18n/i18n.hpp"

namespace yav::i18n {

namespace {

using UILanguageFn = LANGID(WINAPI*)();
using LocaleNameFn = int(WINAPI*)(LPWSTR, int);

constexpr LANGID kPrimaryLanguageMask = 0x3FF;
constexpr LANGID kLangVietnamese = 0x2A;
// LOCALE_NAME_MAX_LENGTH, spelled out because older headers lack it.
constexpr int kLocaleNameMax = 85;

struct Procs {
  UILanguageFn uiLanguage = nullptr;
  LocaleNameFn localeName = nullptr;
};

template <class Fn>
Fn lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through void* because FARPROC and the real signature are unrelated
  // function types, which GCC would otherwise warn about.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Bound by name on first use so the program still starts on systems that
// lack either procedure.
const Procs& procs() {
  static const Procs p = [] {
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    return Procs{lookup<UILanguageFn>(k, "GetUserDefaultUILanguage"),
                 lookup<LocaleNameFn>(k, "GetUserDefaultLocaleName")};
  }();
  return p;
}

}  // namespace

Parsed detectSystem() {
  const Procs& p = procs();
  if (p.uiLanguage != nullptr && (p.uiLanguage() & kPrimaryLanguageMask) == kLangVietnamese) {
    return {VI, true};
  }
  if (p.localeName == nullptr) return {EN, true};
  wchar_t buf[kLocaleNameMax] = {};
  if (p.localeName(buf, kLocaleNameMax) == 0) return {EN, true};
  std::wstring_view name(buf, kLocaleNameMax);
  name = name.substr(0, name.find(L'\0'));
  return {parse(win::narrow(name)).lang == VI ? VI : EN, true};
}

}  // namespace yav::i18n
