#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "claude/process.hpp"

namespace yav::claude::process {

namespace {

// A small file of /proc in full ("" when it can't be read).
std::string readSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buf[4096];
  // Long command lines are cut: the parts looked at come first.
  while (out.size() < (1u << 17)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::vector<std::string> splitNul(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\0', start);
    if (end == std::string::npos) end = s.size();
    parts.emplace_back(s, start, end - start);
    start = end + 1;
  }
  return parts;
}

bool allDigits(const char* s) {
  if (*s == 0) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// The process's working folder, "" when it can't be read.
std::string linkTarget(const std::string& path) {
  char buf[4096];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n <= 0 || static_cast<std::size_t>(n) >= sizeof buf
             ? ""
             : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::vector<Seen> scanProcesses(const Context& ctx, const std::string& procRoot, long self) {
  std::vector<Seen> seen;
  DIR* d = ::opendir(procRoot.c_str());
  if (d == nullptr) return seen;
  while (!ctx.cancelled()) {
    dirent* e = ::readdir(d);
    if (e == nullptr) break;
    if (!allDigits(e->d_name) || std::strtol(e->d_name, nullptr, 10) == self) continue;
    std::string dir = procRoot + "/" + e->d_name;
    std::string comm = readSmallFile(dir + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // A process that ended meanwhile or that we may not look at reads as
    // empty and simply does not match.
    if (!looksLikeClaude(comm, splitNul(readSmallFile(dir + "/cmdline")))) continue;
    seen.push_back({splitNul(readSmallFile(dir + "/environ")), linkTarget(dir + "/cwd")});
  }
  ::closedir(d);
  if (ctx.cancelled()) seen.clear();
  return seen;
}

std::vector<Seen> claudeProcesses(const Context& ctx) {
  return scanProcesses(ctx, "/proc", ::getpid());
}

bool claudeRunning(const Context& ctx, const std::string& folder) {
  return anyUses(claudeProcesses(ctx), folder);
}

}  // namespace yav::claude::process
