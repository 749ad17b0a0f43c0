// Language codes, their display names, and the user's system language.
#pragma once

#include <string>
#include <string_view>

namespace yav::i18n {

using Lang = std::string;
inline const Lang EN = "en";
inline const Lang VI = "vi";

struct Parsed {
  Lang lang;  // "" when not recognised
  bool ok = false;
};

Parsed parse(std::string_view text);
std::string name(const Lang& lang);
Lang detect();

// Platform layer: the system language and whether it could be told.
Parsed detectSystem();

}  // namespace yav::i18n
