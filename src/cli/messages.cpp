#include "cli/messages.hpp"

namespace yav::cli {

const Catalog* catalogFor(const i18n::Lang& lang) {
  if (lang == "en") return &messagesEN;
  if (lang == "vi") return &messagesVI;
  return nullptr;
}

}  // namespace yav::cli
