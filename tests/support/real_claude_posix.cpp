#include <sys/stat.h>

#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace yavtest {

namespace {

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Whether this process may give a child a network namespace of its own
// (root, or user namespaces allowed).
bool canUnshareNetwork() {
  static const bool ok = [] {
    RunOptions opts;
    opts.args = {"-c", "unshare -n true"};
    return runProgram("/bin/sh", opts).status == 0;
  }();
  return ok;
}

}  // namespace

bool writeRealClaudeWrapper(const std::string& real, const std::string& bin) {
  makeDirs(bin);
  std::string script = "#!/bin/sh\n";
  for (const auto& [name, value] : offlineClaudeEnv()) {
    script += "export " + name + "=" + shellQuote(value) + "\n";
  }
  script += std::string("exec ") + (canUnshareNetwork() ? "unshare -n " : "") + shellQuote(real) +
            " \"$@\"\n";
  writeFile(realClaudeWrapper(bin), script);
  return ::chmod(realClaudeWrapper(bin).c_str(), 0755) == 0;
}

std::string realClaudeWrapper(const std::string& bin) {
  return bin + "/claude";
}

bool setMode(const std::string& path, unsigned mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

}  // namespace yavtest
