#include <sys/stat.h>

#include <cstdlib>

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

std::string realClaude() {
  const char* real = std::getenv("YAV_REAL_CLAUDE");
  return real == nullptr ? "" : real;
}

bool writeRealClaudeWrapper(const std::string& real, const std::string& bin) {
  makeDirs(bin);
  // Proxies on a closed port make any request that gets past the missing
  // network fail at once instead of waiting for a time-out.
  std::string script =
      "#!/bin/sh\n"
      "export DISABLE_AUTOUPDATER=1 DISABLE_TELEMETRY=1 DISABLE_ERROR_REPORTING=1\n"
      "export CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1\n"
      "export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9\n"
      "export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9\n";
  script += std::string("exec ") + (canUnshareNetwork() ? "unshare -n " : "") + shellQuote(real) +
            " \"$@\"\n";
  writeFile(bin + "/claude", script);
  return ::chmod((bin + "/claude").c_str(), 0755) == 0;
}

}  // namespace yavtest
