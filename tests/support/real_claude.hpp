// The real Claude Code for tests that run it: the build that
// scripts/claude-code.sh installs and prints, named by YAV_REAL_CLAUDE (on
// Windows, the claude.exe that scripts/wine-test.sh sets up for Wine), and
// a scratch home in which yav and that Claude Code meet. A test suite that
// runs it belongs in REAL_CLAUDE_SUITES in the Makefile, which runs those
// suites against each pinned release and against a new one.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/support.hpp"

namespace yavtest {

// The path YAV_REAL_CLAUDE holds; "" when it is not set.
std::string realClaude();

// What keeps Claude Code from reaching out where the network is not cut:
// no updates, no reports, and proxies on a closed port, so that any request
// fails at once instead of waiting for a time-out.
const std::map<std::string, std::string>& offlineClaudeEnv();

// Makes a `claude` in bin that runs the real Claude Code cut off from the
// network, so that made-up tokens never leave the machine and a token
// refresh fails at once. On POSIX a script that sets offlineClaudeEnv and
// runs it in a network namespace of its own where the system allows one; on
// Windows the program itself (under Wine, scripts/wine-test.sh cuts the
// whole test run off), which then needs offlineClaudeEnv in its environment.
// False when it cannot be made.
bool writeRealClaudeWrapper(const std::string& real, const std::string& bin);
// The program that writeRealClaudeWrapper made in bin.
std::string realClaudeWrapper(const std::string& bin);

// Gives a file or folder these POSIX permission bits, as Claude Code leaves
// them; true on Windows, which has none.
bool setMode(const std::string& path, unsigned mode);

// A login as Claude Code writes one, with obviously fake tokens.
struct RealLogin {
  std::string who;
  std::string uuid;
  std::string credentials;
  std::string account;  // the raw oauthAccount value
  std::string email() const { return who + "@example.com"; }
};
RealLogin makeRealLogin(const std::string& who, const std::string& displayName, char digit);

struct AuthStatus {
  bool loggedIn = false;
  std::string email;
};

// A scratch home with alice and bob, yav, and the real Claude Code first on
// the search path. Skips when YAV_REAL_CLAUDE is not set; fails when it is
// set and names nothing.
class RealClaudeHome : public ::testing::Test {
 protected:
  TempDir scratch;
  std::string home = scratch.at("home");
  std::string bin = scratch.at("bin");
  RealLogin alice = makeRealLogin("alice", "Alice", '1');
  RealLogin bob = makeRealLogin("bob", "Bob", '2');

  void SetUp() override;

  std::map<std::string, std::string> env() const;
  RunResult yav(const std::vector<std::string>& args, const std::string& input = "") const;
  RunResult claude(const std::vector<std::string>& args) const;

  // A path in the home, '/' separated.
  std::string inHome(const std::string& rel) const;
  // The folder of Claude Code's tokens in the home; another than .claude is
  // named to it with CLAUDE_SECURESTORAGE_CONFIG_DIR.
  std::string tokensFolder = ".claude";
  // The CLAUDE_CONFIG_DIR in the home ("" for none).
  std::string configDir;
  // More variables for yav and Claude Code alike.
  std::map<std::string, std::string> moreEnv;
  std::string credentialsPath() const { return inHome(tokensFolder + "/.credentials.json"); }
  std::string configPath() const { return inHome(".claude.json"); }
  // The config that Claude Code takes instead where the file is there.
  std::string olderConfigPath() const { return inHome(".claude/.config.json"); }
  // `yav add` names a profile after the account's e-mail address.
  std::string profileFile(const RealLogin& l, const std::string& file) const {
    return inHome(".yavhome/profiles/" + l.email() + "/" + file);
  }

  // A config that holds l's account among members of Claude Code's own.
  static std::string configWith(const RealLogin& l);
  // A login in Claude Code's two files, as `claude auth login` leaves it.
  void logIn(const RealLogin& l);
  // alice and bob saved with `yav add`, alice live.
  void saveBoth();

  yav::json::Object config() const { return config(configPath()); }
  yav::json::Object config(const std::string& path) const;
  // The oauthAccount's accountUuid; "" when there is none.
  std::string liveUuid() const { return liveUuid(configPath()); }
  std::string liveUuid(const std::string& path) const;
  // Every member but the account, laid out one way.
  std::map<std::string, std::string> membersBesideAccount() const {
    return membersBesideAccount(configPath());
  }
  std::map<std::string, std::string> membersBesideAccount(const std::string& path) const;
  // The members that belong to neither login, as configWith wrote them.
  void expectOwnMembersKept(const std::string& when) const;

  // What Claude Code itself makes of its files.
  AuthStatus authStatus() const;
};

}  // namespace yavtest
