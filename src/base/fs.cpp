#include "base/fs.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::fs {
char separator() { return '/'; }
std::string clean(std::string_view p) { return std::string(p); }
std::string join(std::initializer_list<std::string_view> e) { std::string r; for (auto s : e) { if (s.empty()) continue; if (!r.empty()) r += '/'; r += s; } return r; }
std::string dir(std::string_view p) { auto i = p.rfind('/'); return i == std::string_view::npos ? "." : std::string(p.substr(0, i)); }
Result<std::string> readFile(const std::string&) { return {{}, notYet("fs::readFile")}; }
Result<std::vector<DirEntry>> readDir(const std::string&) { return {{}, notYet("fs::readDir")}; }
bool exists(const std::string&) { return false; }
bool isDir(const std::string&) { return false; }
Error mkdirAll(const std::string&, unsigned) { return notYet("fs::mkdirAll"); }
Error rename(const std::string&, const std::string&) { return notYet("fs::rename"); }
Error removeFile(const std::string&) { return notYet("fs::removeFile"); }
Error removeAll(const std::string&) { return notYet("fs::removeAll"); }
}
