#include "support/files.hpp"

#include <filesystem>

namespace yavtest {

void removeAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(path), ec);
}

}  // namespace yavtest
