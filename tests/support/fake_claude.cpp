#include "support/fake_claude.hpp"

namespace yavtest {

void FakeClaude::loginGives(const std::string& credentials, const std::string& config) {
  writeFile(controlDir_ + "/next-credentials", credentials);
  writeFile(controlDir_ + "/next-config", config);
}

void FakeClaude::failWith(int status) {
  writeFile(controlDir_ + "/exit", std::to_string(status) + "\n");
}

std::string FakeClaude::calls() const { return readFile(controlDir_ + "/calls"); }

std::map<std::string, std::string> FakeClaude::env() const {
  return {{"FAKE_CLAUDE_DIR", controlDir_}, {"PATH", pathWith(binDir_)}};
}

}  // namespace yavtest
