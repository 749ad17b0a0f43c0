#include "claude/process.hpp"

#include <algorithm>
#include <cstring>

#include "base/fs.hpp"
#include "base/text.hpp"

namespace yav::claude::process {

namespace {

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isNode(std::string_view name) {
  return name == "node" || name == "nodejs";
}

// npm installs Claude Code as this script and links `claude` to it.
constexpr std::string_view kClaudeScript = "/@anthropic-ai/claude-code/cli.js";

}  // namespace

bool looksLikeClaude(std::string_view comm, const std::vector<std::string>& argv) {
  if (comm == "claude") return true;
  if (argv.empty()) return false;
  std::string_view first = baseName(argv[0]);
  if (first == "claude") return true;
  if (!isNode(comm) && !isNode(first)) return false;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    std::string_view a = argv[i];
    if (baseName(a) == "claude") return true;
    if (a.size() >= kClaudeScript.size() &&
        a.substr(a.size() - kClaudeScript.size()) == kClaudeScript) {
      return true;
    }
  }
  return false;
}

namespace {

// The arguments of KERN_PROCARGS2 text, and where what follows them starts.
std::vector<std::string> splitProcArgs(std::string_view raw, std::size_t& rest) {
  rest = raw.size();
  int argc = 0;
  if (raw.size() < sizeof argc) return {};
  std::memcpy(&argc, raw.data(), sizeof argc);
  std::size_t at = raw.find('\0', sizeof argc);
  if (at == std::string_view::npos) return {};
  // The padding can't be told from empty arguments; the first argument, the
  // program's name, is never empty in practice.
  at = raw.find_first_not_of('\0', at);
  std::vector<std::string> argv;
  for (; argc > 0 && at < raw.size(); --argc) {
    std::size_t end = raw.find('\0', at);
    if (end == std::string_view::npos) end = raw.size();
    argv.emplace_back(raw.substr(at, end - at));
    at = end + 1;
  }
  rest = std::min(at, raw.size());
  return argv;
}

std::string_view valueOf(const std::vector<std::string>& vars, std::string_view name) {
  for (const std::string& entry : vars) {
    std::string_view e = entry;
    if (e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return {};
}

}  // namespace

std::vector<std::string> procArgs(std::string_view raw) {
  std::size_t rest = 0;
  return splitProcArgs(raw, rest);
}

std::vector<std::string> procEnv(std::string_view raw) {
  std::size_t at = 0;
  splitProcArgs(raw, at);
  std::vector<std::string> env;
  while (at < raw.size()) {
    std::size_t end = raw.find('\0', at);
    if (end == std::string_view::npos) end = raw.size();
    if (end == at) break;
    env.emplace_back(raw.substr(at, end - at));
    at = end + 1;
  }
  return env;
}

namespace {

// Whether path names the same place from any working folder: on Windows
// "X:\..." or a UNC path, not "X:dir" or "\dir".
bool rooted(std::string_view path) {
  if (fs::nativeStyle() == fs::PathStyle::Posix) return path.starts_with('/');
  std::size_t volume = fs::volumeNameLen(path, fs::PathStyle::Windows);
  return volume > 2 || (volume == 2 && path.size() > 2 && (path[2] == '\\' || path[2] == '/'));
}

// A relative path made whole against the process's working folder.
std::string whole(const std::string& path, std::string_view cwd) {
  return rooted(path) ? path : fs::join({cwd, path});
}

// The same folder can go by several names (a linked home, a relative
// path); one that does not exist yet can only be told by its name.
bool sameFolder(const std::string& theirs, const std::string& folder) {
  return fs::sameFile(theirs, folder) || fs::clean(theirs) == fs::clean(folder);
}

}  // namespace

bool anyUses(const std::vector<Seen>& seen, const std::string& folder) {
  return std::any_of(seen.begin(), seen.end(),
                     [&](const Seen& p) { return usesFolder(p.env, p.cwd, folder); });
}

bool anyStartedFor(const std::vector<Seen>& seen, const std::string& folder) {
  return std::any_of(seen.begin(), seen.end(), [&](const Seen& p) {
    std::string theirs(valueOf(p.env, "CLAUDE_CONFIG_DIR"));
    if (theirs.empty() || (!rooted(theirs) && p.cwd.empty())) return false;
    return sameFolder(whole(theirs, p.cwd), folder);
  });
}

bool usesFolder(const std::vector<std::string>& vars, std::string_view cwd,
                const std::string& folder) {
  if (vars.empty()) return false;
  std::string theirs(valueOf(vars, "CLAUDE_CONFIG_DIR"));
  if (!theirs.empty()) {
    // Relative to a folder that could not be read: it may be this one.
    if (!rooted(theirs) && cwd.empty()) return true;
    theirs = whole(theirs, cwd);
  } else if (std::string_view home = valueOf(vars, "HOME"); !home.empty()) {
    theirs = fs::join({home, ".claude"});
  } else {
    return true;
  }
  return sameFolder(theirs, folder);
}

}  // namespace yav::claude::process
