#include "support/fake_claude.hpp"

#include <chrono>
#include <thread>

namespace yavtest {

void FakeClaude::loginGives(const std::string& credentials, const std::string& config) {
  writeFile(controlDir_ + "/next-credentials", credentials);
  writeFile(controlDir_ + "/next-config", config);
}

void FakeClaude::refreshDuringLogin(const std::string& credentials) {
  writeFile(controlDir_ + "/during-login", credentials);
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

void FakeClaude::refreshGives(const std::string& tag, const std::string& credentials) {
  writeFile(controlDir_ + "/refreshed-" + tag, credentials);
}

bool FakeClaude::started(const std::string& tag) const {
  // A thousand tries 10 ms apart give up after roughly ten seconds, so a program that never starts
  // yields false instead of a hang.
  for (int i = 0; i < 1000; ++i) {
    if (fileExists(controlDir_ + "/started-" + tag)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void FakeClaude::release(const std::string& tag) {
  writeFile(controlDir_ + "/release-" + tag, "");
}

std::vector<std::string> FakeClaude::configDirs() const {
  std::vector<std::string> dirs;
  std::string line;
  // An entry is added at its line feed, so "[C:\s]\r\n" gives C:\s and an unended last line is
  // left out.
  for (char c : readFile(controlDir_ + "/dirs")) {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    // Each line is [value]; cmd.exe echoes an unset variable's name.
    std::string value = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
    // An unset variable still gets an entry, an empty one, so positions keep matching the recorded
    // lines.
    if (value == "%CLAUDE_CONFIG_DIR%") value.clear();
    dirs.push_back(value);
    line.clear();
  }
  return dirs;
}

std::string FakeClaude::nextSaid() const {
  return readFile(controlDir_ + "/next-out");
}

std::map<std::string, std::string> FakeClaude::env() const {
  return {
      {"FAKE_CLAUDE_DIR", controlDir_}, {"PATH", pathWith(binDir_)}, {"YAV_TEST_YAV", yavPath()}};
}

RunResult runYavAt(const std::string& home, const FakeClaude& claude,
                   const std::vector<std::string>& args, const std::string& input) {
  return runYav(yavOptions(home, claude, args, input));
}

RunOptions yavOptions(const std::string& home, const FakeClaude& claude,
                      const std::vector<std::string>& args, const std::string& input) {
  RunOptions opts;
  opts.args = args;
  opts.input = input;
  opts.env = claude.env();
  // Later assignments win: the home's values replace claude's, and the fixed language and time
  // zone replace both.
  for (auto& [k, v] : homeEnv(home)) opts.env[k] = v;
  opts.env["YAV_LANG"] = "en";
  opts.env["TZ"] = "UTC";
  return opts;
}

}  // namespace yavtest
