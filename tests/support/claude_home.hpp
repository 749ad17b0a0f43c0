// A scratch home with Claude Code's files, yav's profiles and a fake
// `claude`, and logins of real shape to put in them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace yavtest {

struct Login {
  std::string name;
  std::string credentials;
  std::string account;  // the raw oauthAccount text
};

// A login of real shape with obviously fake tokens; `generation` stands for
// a token refresh.
Login makeLogin(const std::string& name, int generation = 1);

// The same oauthAccount value as Claude Code's rewritten config lays it out.
std::string laidOut(const Login& l);

class ClaudeHome : public ::testing::Test {
 protected:
  TempDir home;
  FakeClaude claude{home};

  std::string credentialsPath() const { return home.at(".claude/.credentials.json"); }
  std::string configPath() const { return home.at(".claude.json"); }
  std::string profileFile(const std::string& name, const std::string& file) const {
    return home.at(".yavhome/profiles/" + name + "/" + file);
  }

  void SetUp() override { makeDirs(home.at(".claude")); }

  // Claude Code's config as it stands before yav ever rewrote it.
  static std::string configOf(const Login& l);
  // The same config after yav put l's account into it.
  static std::string rewrittenConfigOf(const Login& l);

  void setLive(const Login& l);
  void saveProfile(const Login& l, const std::string& as = "");
  void expectProfile(const std::string& name, const Login& l);

  RunResult yav(const std::vector<std::string>& args, const std::string& input = "");
};

}  // namespace yavtest
