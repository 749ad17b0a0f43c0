// yav against the real Claude Code, the build that scripts/claude-code.sh
// installs and YAV_REAL_CLAUDE names: what yav writes must be what Claude
// Code itself reads back, `yav logout` must drive Claude Code's own logout,
// and a switch beside a running `claude auth logout` must leave one whole
// outcome. Claude Code runs cut off from the network, so the made-up tokens
// never leave the machine and its token refresh fails at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "claude/session.hpp"
#include "support/fake_claude.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RunResult;
using Clock = std::chrono::steady_clock;

struct Login {
  std::string who;
  std::string uuid;
  std::string credentials;
  std::string account;  // the raw oauthAccount value
  std::string email() const { return who + "@example.com"; }
};

// A login laid out as Claude Code writes one, with obviously fake tokens.
Login makeLogin(const std::string& who, const std::string& displayName, char digit) {
  std::string id(1, digit);
  std::string uuid = "0000000" + id + "-0000-4000-8000-00000000000" + id;
  std::string org = "0000000" + id + "-0000-4000-8000-0000000000f" + id;
  return {who, uuid,
          "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who +
              "-1\",\"refreshToken\":\"test-refresh-" + who +
              "-1\",\"expiresAt\":1767225600000,\"refreshTokenExpiresAt\":4102444800000,"
              "\"scopes\":[\"user:inference\",\"user:profile\"],\"subscriptionType\":\"pro\"}}",
          "{\"accountUuid\":\"" + uuid + "\",\"emailAddress\":\"" + who +
              "@example.com\",\"organizationUuid\":\"" + org + "\",\"displayName\":\"" +
              displayName + "\",\"organizationRole\":\"admin\",\"organizationName\":\"" +
              displayName + "'s Organization\",\"planDisplayName\":\"Pro\"}"};
}

// The members of the config that belong to neither login; every writer must
// keep them.
const char* const kOwnMembers[] = {"numStartups", "hasCompletedOnboarding", "userID", "projects"};

std::string configWith(const Login& l) {
  return "{\n  \"numStartups\": 12,\n  \"hasCompletedOnboarding\": true,\n  \"userID\": "
         "\"5d41402abc4b2a76b9719d911017c592\",\n  \"projects\": {\n    \"/home/dev/app\": {\n"
         "      \"allowedTools\": [],\n      \"hasTrustDialogAccepted\": true,\n"
         "      \"lastCost\": 0.25\n    }\n  },\n  \"oauthAccount\": " +
         l.account + "\n}\n";
}

yav::json::Object decodeOrFail(const std::string& text, const std::string& what) {
  auto [object, err] = yav::json::decodeObject(text);
  if (err) ADD_FAILURE() << what << " is not a JSON object: " << err.message() << "\n" << text;
  return object;
}

// A value laid out one way, so that Claude Code's and yav's layouts compare.
std::string normal(const std::string& raw) {
  auto [text, err] = yav::json::layout(raw, 0);
  return err ? "invalid JSON: " + raw : text;
}

// Whose value this is, for a report.
std::string owner(const std::string& value, const std::string& alices, const std::string& bobs) {
  if (value.empty()) return "nobody";
  if (value == alices) return "alice";
  return value == bobs ? "bob" : "someone else";
}

Clock::duration median(std::vector<Clock::duration> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct AuthStatus {
  bool loggedIn = false;
  std::string email;
};

class RealClaude : public ::testing::Test {
 protected:
  yavtest::TempDir scratch;
  std::string home = scratch.at("home");
  std::string bin = scratch.at("bin");
  Login alice = makeLogin("alice", "Alice", '1');
  Login bob = makeLogin("bob", "Bob", '2');

  void SetUp() override {
    const std::string real = yavtest::realClaude();
    if (real.empty()) {
      GTEST_SKIP() << "YAV_REAL_CLAUDE is not set; set it to the claude binary that "
                      "scripts/claude-code.sh installs and prints: "
                      "YAV_REAL_CLAUDE=$(scripts/claude-code.sh) yav_tests";
    }
    yavtest::makeDirs(home + "/.claude");
    ::chmod((home + "/.claude").c_str(), 0700);
    ASSERT_TRUE(yavtest::writeRealClaudeWrapper(real, bin));
  }

  std::map<std::string, std::string> env() const {
    return {{"HOME", home}, {"PATH", yavtest::pathWith(bin)}, {"YAV_LANG", "en"}, {"TZ", "UTC"}};
  }
  RunResult yav(const std::vector<std::string>& args, const std::string& input = "") const {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = env();
    opts.input = input;
    return yavtest::runYav(opts);
  }
  RunResult claude(const std::vector<std::string>& args) const {
    yavtest::RunOptions opts;
    opts.args = args;
    opts.env = env();
    return yavtest::runProgram(bin + "/claude", opts);
  }

  std::string credentialsPath() const { return home + "/.claude/.credentials.json"; }
  std::string configPath() const { return home + "/.claude.json"; }
  // `yav add` names a profile after the account's e-mail address.
  std::string profileFile(const Login& l, const std::string& file) const {
    return home + "/.yavhome/profiles/" + l.email() + "/" + file;
  }

  // A login in Claude Code's two files, as `claude auth login` leaves it.
  void logIn(const Login& l) {
    yavtest::writeFile(credentialsPath(), l.credentials);
    ASSERT_EQ(::chmod(credentialsPath().c_str(), 0600), 0);
    yavtest::writeFile(configPath(), configWith(l));
  }

  // alice and bob saved with `yav add`, alice live.
  void saveBoth() {
    for (const Login* l : {&bob, &alice}) {
      logIn(*l);
      RunResult r = yav({"add"});
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(yavtest::readFile(profileFile(*l, "credentials.json")), l->credentials);
    }
  }

  yav::json::Object config() const {
    return decodeOrFail(yavtest::readFile(configPath()), configPath());
  }
  // The live oauthAccount's accountUuid; "" when there is none.
  std::string liveUuid() const {
    yav::json::Object c = config();
    auto it = c.find("oauthAccount");
    return it == c.end() ? "" : yav::claude::ParseAccount(it->second).UUID;
  }
  // Every member but the account, laid out one way.
  std::map<std::string, std::string> membersBesideAccount() const {
    std::map<std::string, std::string> out;
    for (const auto& [name, raw] : config()) {
      if (name != "oauthAccount") out[name] = normal(raw);
    }
    return out;
  }
  void expectOwnMembersKept(const std::string& when) const {
    yav::json::Object now = config();
    yav::json::Object before = decodeOrFail(configWith(alice), "the first config");
    for (const char* name : kOwnMembers) {
      auto it = now.find(name);
      if (it == now.end()) {
        ADD_FAILURE() << when << ": the config lost " << name;
        continue;
      }
      EXPECT_EQ(normal(it->second), normal(before.at(name))) << when << ": " << name;
    }
  }

  // Runs `claude auth logout` alone; how long into it the credentials went.
  Clock::duration timedLogout() const {
    std::atomic<bool> done{false};
    Clock::time_point start = Clock::now();
    Clock::duration gone{};
    std::thread watch([&] {
      while (!done && yavtest::fileExists(credentialsPath())) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      gone = Clock::now() - start;
    });
    RunResult out = claude({"auth", "logout"});
    done = true;
    watch.join();
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
    return gone;
  }

  // What Claude Code itself makes of its files.
  AuthStatus authStatus() const {
    RunResult r = claude({"auth", "status", "--json"});
    yav::json::Object s = decodeOrFail(r.out, "claude auth status --json (" + r.err + ")");
    AuthStatus st;
    st.loggedIn = s.count("loggedIn") != 0 && s.at("loggedIn") == "true";
    if (auto it = s.find("email"); it != s.end()) {
      st.email = yav::json::decodeString(it->second).value_or("");
    }
    return st;
  }
};

TEST_F(RealClaude, ClaudeCodeSeesEachSwitch) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  for (const Login* to : {&bob, &alice, &bob}) {
    SCOPED_TRACE("to " + to->who);
    std::map<std::string, std::string> kept = membersBesideAccount();
    RunResult r = yav({to->who});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(yavtest::readFile(credentialsPath()), to->credentials);
    EXPECT_EQ(yavtest::readFile(credentialsPath()),
              yavtest::readFile(profileFile(*to, "credentials.json")));
    EXPECT_EQ(yavtest::fileMode(credentialsPath()), 0600u);
    EXPECT_EQ(liveUuid(), to->uuid);
    // Members that Claude Code added on its last run are kept as well.
    EXPECT_EQ(membersBesideAccount(), kept);

    AuthStatus st = authStatus();
    EXPECT_TRUE(st.loggedIn);
    EXPECT_EQ(st.email, to->email());
    expectOwnMembersKept("after the switch and Claude Code's own run");
  }
}

// A session hands Claude Code a folder of the account's own: Claude Code
// finds the account's login there, while the live files keep the other's.
TEST_F(RealClaude, ClaudeCodeInASessionIsTheSessionsAccount) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  const std::string folder = home + "/.yavhome/sessions/" + bob.email();
  RunResult r = yav({"run", "bob", "auth", "status", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  yav::json::Object s = decodeOrFail(r.out, "auth status in the session (" + r.err + ")");
  EXPECT_EQ(s["loggedIn"], "true");
  EXPECT_EQ(yav::json::decodeString(s["email"]).value_or(""), bob.email());
  EXPECT_EQ(yav::json::decodeString(s["configDirectory"]).value_or(""), folder);
  EXPECT_EQ(authStatus().email, alice.email());
  // Once the session is over its folder holds no tokens, and Claude Code
  // started there by hand finds no login.
  EXPECT_FALSE(yavtest::fileExists(folder + "/.credentials.json"));
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bob.credentials);
}

TEST_F(RealClaude, LogoutGoesThroughClaudeCodesOwnLogout) {
  ASSERT_NO_FATAL_FAILURE(saveBoth());
  std::string bobCredentials = yavtest::readFile(profileFile(bob, "credentials.json"));
  std::string bobAccount = yavtest::readFile(profileFile(bob, "account.json"));

  RunResult r = yav({"logout"}, "y\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Logged out alice@example.com."), std::string::npos) << r.out;
  EXPECT_FALSE(yavtest::fileExists(credentialsPath()));
  EXPECT_EQ(config().count("oauthAccount"), 0u);
  EXPECT_FALSE(yavtest::fileExists(home + "/.yavhome/profiles/" + alice.email()));
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bobCredentials);
  EXPECT_EQ(yavtest::readFile(profileFile(bob, "account.json")), bobAccount);
  EXPECT_FALSE(authStatus().loggedIn);
  expectOwnMembersKept("after the logout");
}

// Claude Code's logout deletes the credentials under its storage lock and
// drops oauthAccount from the config under the config lock a little later.
// A switch that lands anywhere in that run must leave one of the two orders:
// logged out (the switch came first), or bob whole (the logout came first).
TEST_F(RealClaude, SwitchBesideClaudeCodesLogoutEndsInOneOrder) {
  constexpr int kRounds = 10;
  constexpr auto kFinestStep = std::chrono::milliseconds(4);
  ASSERT_NO_FATAL_FAILURE(saveBoth());

  // Started at once, yav would be done long before Claude Code has even read
  // its files. So a few logouts alone are timed first (when the credentials
  // went, and how long a switch back takes), and the first round starts the
  // switch so that its writes meet that moment. Each later round starts it a
  // little later when the switch came first, a little earlier when the
  // logout did, which keeps the rounds where the two meet.
  std::vector<Clock::duration> deleted, switches;
  for (int i = 0; i < 3; ++i) {
    deleted.push_back(timedLogout());
    Clock::time_point start = Clock::now();
    RunResult back = yav({alice.who});
    switches.push_back(Clock::now() - start);
    ASSERT_EQ(back.status, 0) << back.err;
  }
  Clock::duration untilDeleted = median(deleted), switchTakes = median(switches);
  Clock::duration delay = std::max(untilDeleted - switchTakes, Clock::duration::zero());
  Clock::duration step = std::chrono::milliseconds(32);
  int lastDirection = 0;

  int mixed = 0;
  std::string rounds;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      RunResult back = yav({alice.who});
      ASSERT_EQ(back.status, 0) << back.err;
    }
    ASSERT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);
    ASSERT_EQ(liveUuid(), alice.uuid);

    RunResult switched, loggedOut;
    std::thread switcher([&] {
      std::this_thread::sleep_for(delay);
      switched = yav({bob.who});
    });
    std::thread logout([&] { loggedOut = claude({"auth", "logout"}); });
    switcher.join();
    logout.join();
    EXPECT_EQ(switched.status, 0) << switched.err;
    EXPECT_EQ(loggedOut.status, 0) << loggedOut.err;

    bool hasCredentials = yavtest::fileExists(credentialsPath());
    std::string credentials = yavtest::readFile(credentialsPath());
    std::string uuid = liveUuid();
    bool wholeLogout = !hasCredentials && config().count("oauthAccount") == 0;
    bool wholeBob =
        credentials == yavtest::readFile(profileFile(bob, "credentials.json")) && uuid == bob.uuid;
    std::string outcome = wholeLogout ? "logged out"
                          : wholeBob  ? "bob"
                                      : "MIXED: credentials of " +
                                           owner(credentials, alice.credentials, bob.credentials) +
                                           ", oauthAccount of " + owner(uuid, alice.uuid, bob.uuid);
    if (!wholeLogout && !wholeBob) ++mixed;
    rounds += "\n  switch started after " +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
              " ms: " + outcome;
    // Halving the step at each turn closes in on the moment quickly.
    int direction = wholeLogout ? 1 : wholeBob ? -1 : 0;
    if (direction != 0 && direction == -lastDirection) {
      step = std::max<Clock::duration>(step / 2, kFinestStep);
    }
    if (direction != 0) lastDirection = direction;
    delay = std::max(delay + direction * step, Clock::duration::zero());

    EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
    EXPECT_EQ(yavtest::readFile(profileFile(bob, "credentials.json")), bob.credentials);
    expectOwnMembersKept("after the round");
  }
  EXPECT_EQ(mixed, 0) << "Claude Code deleted its credentials "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(untilDeleted).count()
                      << " ms into its logout; a switch took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(switchTakes).count()
                      << " ms." << rounds;
  // Shown on a pass too, so that a log tells whether both orders came up.
  if (mixed == 0) std::cout << "[ rounds   ]" << rounds << "\n";
}

}  // namespace
