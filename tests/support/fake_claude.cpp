#include "support/fake_claude.hpp"

namespace yavtest {

void FakeClaude::loginGives(const std::string& credentials, const std::string& config) {
  writeFile(controlDir_ + "/next-credentials", credentials);
  writeFile(controlDir_ + "/next-config", config);
}

void FakeClaude::failWith(int status) {
  writeFile(controlDir_ + "/exit", std::to_string(status) + "\n");
}

// The batch file's echo ends its lines with CR LF.
std::string FakeClaude::calls() const {
  std::string text = readFile(controlDir_ + "/calls"), lines;
  for (char c : text) {
    if (c != '\r') lines += c;
  }
  return lines;
}

std::map<std::string, std::string> FakeClaude::env() const {
  return {{"FAKE_CLAUDE_DIR", controlDir_}, {"PATH", pathWith(binDir_)}};
}

RunResult runYavAt(const std::string& home, const FakeClaude& claude,
                   const std::vector<std::string>& args, const std::string& input) {
  RunOptions opts;
  opts.args = args;
  opts.input = input;
  opts.env = claude.env();
  for (auto& [k, v] : homeEnv(home)) opts.env[k] = v;
  opts.env["YAV_LANG"] = "en";
  opts.env["TZ"] = "UTC";
  return runYav(opts);
}

}  // namespace yavtest
