#include "support/support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/fs.hpp"

namespace yavtest {

namespace stdfs = std::filesystem;

namespace {

// Paths in the tests are UTF-8 on both platforms.
stdfs::path u8(const std::string& s) {
  return stdfs::path(std::u8string(s.begin(), s.end()));
}

// A folder that a test made unreadable or unwritable is opened up again so
// that the whole tree can go.
void openUp(const stdfs::path& p) {
  std::error_code ec;
  auto st = stdfs::symlink_status(p, ec);
  if (ec || st.type() != stdfs::file_type::directory) return;
  stdfs::permissions(p, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
  for (auto it = stdfs::directory_iterator(p, ec); !ec && it != stdfs::directory_iterator();
       it.increment(ec)) {
    openUp(it->path());
  }
}

}  // namespace

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ec;
  stdfs::remove_all(u8(path_), ec);
  if (ec) {
    openUp(u8(path_));
    stdfs::remove_all(u8(path_), ec);
  }
}

std::string TempDir::at(const std::string& rel) const {
  std::string r = rel;
  for (char& c : r) {
    if (c == '/') c = yav::fs::separator();
  }
  return path_ + yav::fs::separator() + r;
}

void writeFile(const std::string& path, const std::string& content) {
  std::error_code ec;
  stdfs::path p = u8(path);
  if (p.has_parent_path()) stdfs::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  f.close();
  if (!f) ADD_FAILURE() << "cannot write the test file " << path;
}

void writeInPlace(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(u8(path), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) ADD_FAILURE() << "cannot write in place " << path;
}

std::string readFile(const std::string& path) {
  std::ifstream f(u8(path), std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return stdfs::exists(u8(path), ec);
}

void makeDirs(const std::string& path) {
  std::error_code ec;
  stdfs::create_directories(u8(path), ec);
  if (ec) ADD_FAILURE() << "cannot make the test folder " << path << ": " << ec.message();
}

RunResult runYav(const RunOptions& opts) {
  return runProgram(yavPath(), opts);
}

}  // namespace yavtest
