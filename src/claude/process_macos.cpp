#include <libproc.h>
#include <signal.h>
#include <sys/sysctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "claude/process.hpp"

namespace yav::claude::process {

namespace {

// The arguments and environment of pid, read into buf (sized for the
// longest the system allows); empty when they can't be read, as for another
// user's process.
std::string_view procArgsOf(pid_t pid, std::vector<char>& buf) {
  int mib[3] = {CTL_KERN, KERN_PROCARGS2, pid};
  std::size_t size = buf.size();
  if (::sysctl(mib, 3, buf.data(), &size, nullptr, 0) != 0) return {};
  return std::string_view(buf.data(), size);
}

// The working folder of pid, "" when it can't be read.
std::string cwdOf(pid_t pid) {
  proc_vnodepathinfo info{};
  int n = ::proc_pidinfo(pid, PROC_PIDVNODEPATHINFO, 0, &info, sizeof info);
  if (n != static_cast<int>(sizeof info)) return {};
  return info.pvi_cdir.vip_path;
}

}  // namespace

std::vector<Seen> claudeProcesses(const Context& ctx) {
  std::vector<Seen> seen;
  int argmax = 0;
  int argmaxMib[2] = {CTL_KERN, KERN_ARGMAX};
  std::size_t len = sizeof argmax;
  if (::sysctl(argmaxMib, 2, &argmax, &len, nullptr, 0) != 0 || argmax <= 0) return seen;
  std::vector<char> args(static_cast<std::size_t>(argmax));

  // Processes that start between the count and the list need room too.
  int bytes = ::proc_listpids(PROC_ALL_PIDS, 0, nullptr, 0);
  if (bytes <= 0) return seen;
  std::vector<pid_t> pids(static_cast<std::size_t>(bytes) / sizeof(pid_t) + 64);
  bytes =
      ::proc_listpids(PROC_ALL_PIDS, 0, pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  if (bytes <= 0) return seen;
  pids.resize(static_cast<std::size_t>(bytes) / sizeof(pid_t));

  const pid_t self = ::getpid();
  for (pid_t pid : pids) {
    if (ctx.cancelled()) return {};
    if (pid <= 0 || pid == self) continue;
    // A process that ended meanwhile or that we may not look at has no name
    // or arguments and simply does not match.
    char name[2 * MAXCOMLEN + 1] = {};
    if (::proc_name(pid, name, sizeof name) <= 0) name[0] = '\0';
    std::string_view raw = procArgsOf(pid, args);
    if (looksLikeClaude(name, procArgs(raw))) seen.push_back({procEnv(raw), cwdOf(pid)});
  }
  return seen;
}

bool claudeRunning(const Context& ctx, const std::string& folder) {
  return anyUses(claudeProcesses(ctx), folder);
}

}  // namespace yav::claude::process
