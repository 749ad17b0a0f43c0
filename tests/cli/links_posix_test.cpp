// Claude Code's two files as symbolic links into a dotfiles folder, the way
// dotfile managers lay them out: switches must write through the links and
// keep them, so that the linked files (the ones the dotfiles hold) take the
// account switched to. With YAV_REAL_CLAUDE set, Claude Code itself is asked
// whom it sees logged in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "atomicfile/links.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "claude/login.hpp"
#include "support/fake_claude.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::linkText;
using yavtest::RunResult;

struct Login {
  std::string who;
  std::string uuid;
  std::string account;  // the raw oauthAccount value
  std::string email() const { return who + "@example.com"; }
  // Claude Code's credentials after `generation` token refreshes.
  std::string credentials(int generation) const {
    std::string g = std::to_string(generation);
    return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who + "-" + g +
           "\",\"refreshToken\":\"test-refresh-" + who + "-" + g +
           "\",\"expiresAt\":1767225600000,\"refreshTokenExpiresAt\":4102444800000,"
           "\"scopes\":[\"user:inference\",\"user:profile\"],\"subscriptionType\":\"pro\"}}";
  }
};

Login makeLogin(const std::string& who, char digit) {
  std::string id(1, digit);
  std::string uuid = "0000000" + id + "-0000-4000-8000-00000000000" + id;
  std::string org = "0000000" + id + "-0000-4000-8000-0000000000f" + id;
  return {who, uuid,
          "{\"accountUuid\":\"" + uuid + "\",\"emailAddress\":\"" + who +
              "@example.com\",\"organizationUuid\":\"" + org + "\",\"displayName\":\"" + who +
              "\",\"organizationRole\":\"admin\"}"};
}

std::string configWith(const Login& l) {
  return "{\"numStartups\": 12, \"hasCompletedOnboarding\": true, \"projects\": {}, "
         "\"oauthAccount\": " +
         l.account + "}";
}

// Where Claude Code's files are: under the home folder, or in the folder
// CLAUDE_CONFIG_DIR names.
struct Layout {
  const char* what;
  bool configDir;
};

void PrintTo(const Layout& l, std::ostream* os) {
  *os << l.what;
}

class LinkedClaudeFiles : public ::testing::TestWithParam<Layout> {
 protected:
  yavtest::TempDir scratch;
  yavtest::FakeClaude fake{scratch};
  std::string home = scratch.at("home");
  std::string dotfiles = scratch.at("dotfiles");
  std::string claudeDir =
      GetParam().configDir ? scratch.at("claude-config") : scratch.at("home/.claude");
  std::string credentialsLink = claudeDir + "/.credentials.json";
  std::string configLink =
      GetParam().configDir ? claudeDir + "/.claude.json" : home + "/.claude.json";
  // One link absolute, the other relative to its own folder.
  std::string credentialsText = dotfiles + "/claude/credentials.json";
  std::string configText = "../dotfiles/claude.json";
  std::string credentialsTarget = dotfiles + "/claude/credentials.json";
  std::string configTarget = dotfiles + "/claude.json";
  std::string realBin = scratch.at("realbin");
  bool real = false;

  Login alice = makeLogin("alice", '1');
  Login bob = makeLogin("bob", '2');
  // Token refreshes each account has had so far.
  std::map<std::string, int> generation = {{"alice", 1}, {"bob", 1}};

  void SetUp() override {
    for (const std::string& d : {home, claudeDir, dotfiles + "/claude"}) {
      yavtest::makeDirs(d);
      ASSERT_EQ(::chmod(d.c_str(), 0700), 0);
    }
    ASSERT_EQ(::symlink(credentialsText.c_str(), credentialsLink.c_str()), 0);
    ASSERT_EQ(::symlink(configText.c_str(), configLink.c_str()), 0);
    if (std::string bin = yavtest::realClaude(); !bin.empty()) {
      ASSERT_TRUE(yavtest::writeRealClaudeWrapper(bin, realBin));
      real = true;
    }
  }

  std::map<std::string, std::string> env() const {
    std::map<std::string, std::string> e = fake.env();
    e["HOME"] = home;
    e["YAV_LANG"] = "en";
    e["TZ"] = "UTC";
    if (real) e["PATH"] = yavtest::pathWith(realBin);
    if (GetParam().configDir) e["CLAUDE_CONFIG_DIR"] = claudeDir;
    return e;
  }
  RunResult yav(const std::vector<std::string>& args) const {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = env();
    return yavtest::runYav(opts);
  }

  // A login or a token refresh by Claude Code, written through the links
  // (and left readable by all, so that a switch must make it private).
  void claudeCodeWrites(const Login& l) {
    yavtest::writeFile(credentialsLink, l.credentials(generation[l.who]));
    yavtest::writeFile(configLink, configWith(l));
  }

  std::string profileFile(const Login& l, const std::string& file) const {
    return home + "/.yavhome/profiles/" + l.email() + "/" + file;
  }

  std::string liveUuid() const {
    auto [config, err] = yav::json::decodeObject(yavtest::readFile(configTarget));
    if (err) return "invalid config: " + err.message();
    auto it = config.find("oauthAccount");
    return it == config.end() ? "" : yav::claude::parseAccount(it->second).uuid;
  }

  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> out;
    for (const std::string& d : {home, claudeDir, dotfiles, dotfiles + "/claude"}) {
      auto [entries, err] = yav::fs::readDir(d);
      for (const auto& e : entries) {
        if (e.name.ends_with(".yav.tmp")) out.push_back(d + "/" + e.name);
      }
    }
    return out;
  }

  void expectLive(const Login& l) {
    EXPECT_EQ(linkText(credentialsLink), credentialsText);
    EXPECT_EQ(linkText(configLink), configText);
    EXPECT_EQ(yavtest::readFile(credentialsTarget), l.credentials(generation[l.who]));
    EXPECT_EQ(yavtest::fileMode(credentialsTarget), 0600u);
    EXPECT_EQ(liveUuid(), l.uuid);
    EXPECT_NE(yavtest::readFile(configTarget).find("\"numStartups\": 12"), std::string::npos);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    if (real) {
      yavtest::RunOptions opts;
      opts.args = {"auth", "status", "--json"};
      opts.env = env();
      RunResult st = yavtest::runProgram(realBin + "/claude", opts);
      auto [status, err] = yav::json::decodeObject(st.out);
      ASSERT_FALSE(err) << "claude auth status --json: " << st.out << st.err;
      ASSERT_EQ(status.count("email"), 1u) << st.out;
      EXPECT_EQ(yav::json::decodeString(status.at("email")).value_or(""), l.email());
    }
  }

  void expectProfile(const Login& l) {
    EXPECT_EQ(yavtest::readFile(profileFile(l, "credentials.json")),
              l.credentials(generation[l.who]))
        << l.who;
    EXPECT_EQ(yavtest::readFile(profileFile(l, "account.json")), l.account) << l.who;
  }
};

TEST_P(LinkedClaudeFiles, SwitchesWriteThroughTheLinksAndKeepThem) {
  for (const Login* l : {&alice, &bob}) {
    claudeCodeWrites(*l);
    RunResult r = yav({"add"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectProfile(*l);
  }

  const Login* from = &bob;
  for (const Login* to : {&alice, &bob, &alice}) {
    SCOPED_TRACE("to " + to->who);
    // Claude Code refreshed the tokens of the account being left, through
    // the link; the switch must save those into its profile.
    ++generation[from->who];
    claudeCodeWrites(*from);

    RunResult r = yav({to->who});
    ASSERT_EQ(r.status, 0) << r.err;
    expectLive(*to);
    expectProfile(alice);
    expectProfile(bob);
    from = to;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedClaudeFiles,
                         ::testing::Values(Layout{"home", false}, Layout{"configDir", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
