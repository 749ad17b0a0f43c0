// Choosing the language, and the language command.
#include "cli/app.hpp"
#include "cli/stub.hpp"

namespace yav::cli {

LangChoice resolveLang(const std::string& envValue, const std::string& saved,
                       const std::function<i18n::Lang()>& detect) {
  if (i18n::Parsed p = i18n::Parse(envValue); p.ok) return {p.lang, langFromEnv};
  if (i18n::Parsed p = i18n::Parse(saved); p.ok) return {p.lang, langFromConfig};
  return {detect(), langFromSystem};
}

// STUB: to be replaced.
Error App::cmdLang(const std::string&) { return notImplemented("lang"); }
msgKey App::langSourceKey() const { return msgLangFromSystem; }

}  // namespace yav::cli
