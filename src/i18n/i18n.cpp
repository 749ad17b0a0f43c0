// Language codes and display names. The system-language lookup lives in the
// platform files beside this one.
#include "i18n/i18n.hpp"

#include "base/text.hpp"

namespace yav::i18n {

Parsed parse(std::string_view input) {
  std::string s = text::toLower(text::trimSpace(input));
  // Locale names carry a region, an encoding or a modifier after the
  // language ("vi_VN.UTF-8", "en-US", "de@euro"); only the language counts.
  if (std::size_t cut = s.find_first_of("-_.@"); cut != std::string::npos) s.resize(cut);
  if (s == "en" || s == "eng" || s == "english") return {EN, true};
  if (s == "vi" || s == "vie" || s == "vietnamese") return {VI, true};
  return {};
}

std::string name(const Lang& lang) {
  return lang == VI ? "Tiếng Việt" : "English";
}

Lang detect() {
  Parsed p = detectSystem();
  return p.ok ? p.lang : EN;
}

}  // namespace yav::i18n
