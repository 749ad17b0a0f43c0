#include "credman/credman.hpp"

namespace yav::credman {

// Only Windows has a Credential Manager; nothing here asks for one.
namespace {
const Error ErrNoStore = newError("this system has no Credential Manager");
}

Result<std::optional<std::string>> read(const std::string&) {
  return {std::nullopt, ErrNoStore};
}

Error write(const Item&, std::string_view) {
  return ErrNoStore;
}

Error remove(const std::string&) {
  return ErrNoStore;
}

}  // namespace yav::credman
