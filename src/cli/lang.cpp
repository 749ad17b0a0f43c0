// Choosing the language, and the language command.
#include "cli/app.hpp"
#include "config/config.hpp"

namespace yav::cli {

LangChoice resolveLang(const std::string& envValue, const std::string& saved,
                       const std::function<i18n::Lang()>& detect) {
  if (i18n::Parsed p = i18n::Parse(envValue); p.ok) return {p.lang, langFromEnv};
  if (i18n::Parsed p = i18n::Parse(saved); p.ok) return {p.lang, langFromConfig};
  return {detect(), langFromSystem};
}

Error App::cmdLang(const std::string& arg) {
  if (arg.empty()) {
    // Reports what start-up decided; the file may have changed since, but
    // the messages of this run follow the decision, not the file.
    writeln(t(msgLangStatus, {i18n::Name(lang), lang, t(langSourceKey())}));
    return {};
  }

  if (Error err = exclusive()) return err;
  // A damaged settings file stops here: overwriting it would silently throw
  // away whatever the user had in it.
  if (auto [old, err] = config::Load(configPath); err) return err;

  config::Config next;
  if (!text::equalFold(arg, "auto")) {
    i18n::Parsed p = i18n::Parse(arg);
    if (!p.ok) return fail(msgErrUnknownLang, {arg});
    next.Language = p.lang;
  }
  if (Error err = config::Save(configPath, next); err) return err;

  // From here on every message is in the language that now applies, which
  // YAV_LANG may still decide over the saved choice.
  LangChoice choice = resolveLang(getenv("YAV_LANG"), next.Language, detectLang);
  lang = choice.lang;
  langSrc = choice.source;

  if (!next.Language.empty()) {
    writeln(t(msgLangSet, {i18n::Name(next.Language)}));
  } else {
    writeln(t(msgLangFollowsSystem, {i18n::Name(detectLang())}));
  }
  if (langSrc == langFromEnv) writeln(t(msgLangEnvOverrides, {getenv("YAV_LANG")}));
  return {};
}

msgKey App::langSourceKey() const {
  switch (langSrc) {
    case langFromConfig:
      return msgLangFromConfig;
    case langFromEnv:
      return msgLangFromEnv;
    default:
      return msgLangFromSystem;
  }
}

}  // namespace yav::cli
