// yav beside the real Claude Code's logout (see real_claude_test.cpp for
// the rest): a switch that lands anywhere in a running `claude auth logout`
// must leave one whole outcome. Not under Wine: there each run of Claude
// Code takes seconds, and the rounds would take minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RunResult;
using Clock = std::chrono::steady_clock;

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

class RealClaudeLogout : public yavtest::RealClaudeHome {
 protected:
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
};

// Claude Code's logout deletes the credentials under its storage lock and
// drops oauthAccount from the config under the config lock a little later.
// A switch that lands anywhere in that run must leave one of the two orders:
// logged out (the switch came first), or bob whole (the logout came first).
TEST_F(RealClaudeLogout, SwitchBesideClaudeCodesLogoutEndsInOneOrder) {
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
