// Choosing the language, and the language command.
#include "cli/app.hpp"
#include "config/config.hpp"

namespace yav::cli {

LangChoice resolveLang(const std::string& envValue, const std::string& saved,
                       const std::function<i18n::Lang()>& detect) {
  if (i18n::Parsed p = i18n::parse(envValue); p.ok) return {p.lang, LangFromEnv};
  if (i18n::Parsed p = i18n::parse(saved); p.ok) return {p.lang, LangFromConfig};
  return {detect(), LangFromSystem};
}

Error App::cmdLang(const std::string& arg) {
  if (arg.empty()) {
    // Reports what start-up decided; the file may have changed since, but
    // the messages of this run follow the decision, not the file.
    writeln(t(MsgLangStatus, {i18n::name(lang), lang, t(langSourceKey())}));
    return {};
  }

  if (Error err = exclusive(false)) return err;
  // A damaged settings file stops here: overwriting it would silently throw
  // away whatever the user had in it.
  auto [next, lerr] = config::load(configPath);
  if (lerr) return lerr;
  next.language.clear();
  if (!text::equalFold(arg, "auto")) {
    i18n::Parsed p = i18n::parse(arg);
    if (!p.ok) return fail(MsgErrUnknownLang, {arg});
    next.language = p.lang;
  }
  if (Error err = config::save(configPath, next); err) return err;

  // From here on every message is in the language that now applies, which
  // YAV_LANG may still decide over the saved choice.
  LangChoice choice = resolveLang(getenv("YAV_LANG"), next.language, detectLang);
  lang = choice.lang;
  langSrc = choice.source;

  if (!next.language.empty()) {
    writeln(t(MsgLangSet, {i18n::name(next.language)}));
  } else {
    writeln(t(MsgLangFollowsSystem, {i18n::name(detectLang())}));
  }
  if (langSrc == LangFromEnv) writeln(t(MsgLangEnvOverrides, {getenv("YAV_LANG")}));
  return {};
}

MsgKey App::langSourceKey() const {
  switch (langSrc) {
    case LangFromConfig:
      return MsgLangFromConfig;
    case LangFromEnv:
      return MsgLangFromEnv;
    default:
      return MsgLangFromSystem;
  }
}

}  // namespace yav::cli
