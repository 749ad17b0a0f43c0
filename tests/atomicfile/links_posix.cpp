#include <sys/stat.h>
#include <unistd.h>

#include "atomicfile/links.hpp"

namespace yavtest {

bool makeLink(const std::string& at, const std::string& text) {
  return ::symlink(text.c_str(), at.c_str()) == 0;
}

std::string linkText(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "";
  char buf[4096];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

}  // namespace yavtest
