// The system language on POSIX systems, from the locale variables in the
// order the C library itself consults them for messages.
#include "base/env.hpp"
#include "i18n/i18n.hpp"

namespace yav::i18n {

Parsed detectSystem() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = env::get(name);
    if (value.empty()) continue;
    // Any locale that is not Vietnamese ("C", "de_DE", ...) means English,
    // the only other catalog we have; the user did state a locale.
    return {parse(value).lang == VI ? VI : EN, true};
  }
  return {};
}

}  // namespace yav::i18n
