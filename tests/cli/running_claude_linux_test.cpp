// yav beside a running interactive Claude Code: the real one, in a tmux
// terminal, talking to a loopback stand-in for the Messages API (see
// support/claude_terminal.hpp). A switch of the live files, or of a `yav
// run` session's folder, must move the running Claude Code to the other
// account at its next message; the stand-in's log tells whose token each
// request carried.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/claude_terminal.hpp"
#include "support/fake_claude.hpp"
#include "support/real_claude.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;
using yavtest::ApiRequest;
using yavtest::RunResult;

bool has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A login whose tokens are good for years, so that Claude Code never tries
// a refresh, which could only fail here.
yavtest::RealLogin goodForYears(yavtest::RealLogin l) {
  const std::string past = "\"expiresAt\":1767225600000";
  l.credentials.replace(l.credentials.find(past), past.size(), "\"expiresAt\":4102444800000");
  return l;
}

class RunningClaude : public yavtest::RealClaudeHome {
 protected:
  RunningClaude() {
    alice = goodForYears(alice);
    bob = goodForYears(bob);
  }

  std::string project = scratch.at("project");
  std::string inside = scratch.at("inside");
  std::unique_ptr<yavtest::ClaudeTerminal> terminal;
  int answers = 0;

  std::string token(const yavtest::RealLogin& l) const { return "test-access-" + l.who + "-1"; }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RealClaudeHome::SetUp());
    if (IsSkipped()) return;
    if (std::string why = yavtest::ClaudeTerminal::missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(saveBoth());
    yavtest::makeDirs(project);
    yavtest::writeFile(configPath(), trustedConfig(alice));
    // The status line runs `yav` from the search path, as installed.
    for (const std::string& folder : {bin, inside}) {
      yavtest::makeDirs(folder);
      ASSERT_EQ(::symlink(yavtest::yavPath().c_str(), (folder + "/yav").c_str()), 0);
    }
    // In the stand-in's network namespace, the `claude` that `yav run`
    // starts is the real one itself: the wrapper would leave for a
    // namespace of its own, where nothing answers.
    ASSERT_EQ(::symlink(yavtest::realClaude().c_str(), (inside + "/claude").c_str()), 0);
    RunResult installed = yav({"statusline", "--install"});
    ASSERT_EQ(installed.status, 0) << installed.err;

    terminal = std::make_unique<yavtest::ClaudeTerminal>(scratch.path());
    terminal->setFigures(token(alice), 0.30, 0.10);
    terminal->setFigures(token(bob), 0.12, 0.05);
  }

  void TearDown() override { terminal.reset(); }

  // l's config, with the project's folder-trust question answered, as
  // after a first start there.
  std::string trustedConfig(const yavtest::RealLogin& l) const {
    std::string config = configWith(l);
    const std::string known = "\"/home/dev/app\"";
    return config.replace(config.find(known), known.size(), yav::json::encodeString(project));
  }

  // Starts the real Claude Code in the project, or command in its place.
  void start(const std::vector<std::string>& command = {}) {
    std::string failed =
        terminal->start(command.empty() ? std::vector<std::string>{yavtest::realClaude()} : command,
                        project, claudeEnv());
    ASSERT_EQ(failed, "");
  }

  // What Claude Code runs with: the home's, without the proxies that keep
  // other tests' Claude Code off the network, which the stand-in's own
  // network namespace does here, and which would stand in the way of its
  // loopback.
  std::map<std::string, std::string> claudeEnv() const {
    std::map<std::string, std::string> e = env();
    for (const char* proxy : {"HTTPS_PROXY", "HTTP_PROXY", "https_proxy", "http_proxy"}) {
      e.erase(proxy);
    }
    e["PATH"] = yavtest::pathWith(inside);
    e["TERM"] = "xterm-256color";
    return e;
  }

  // The requests that came in since `since` of them had.
  std::vector<ApiRequest> requestsAfter(std::size_t since) const {
    std::vector<ApiRequest> all = terminal->requests();
    return {all.begin() + static_cast<long>(std::min(since, all.size())), all.end()};
  }

  // Waits for the stand-in's next answer on the screen, and for the status
  // line to show statusText. After a wait that failed, the next ones are
  // not waited for: the screen was shown once.
  void awaitAnswer(const std::string& statusText, const std::string& what) {
    const std::string answer = "Answer " + std::to_string(++answers);
    if (HasFatalFailure()) return;
    std::string last;
    ASSERT_TRUE(terminal->waitForScreen(
        [&](const std::string& s) { return has(s, answer) && has(s, statusText); }, 60s, last))
        << what << ": no \"" << answer << "\" and \"" << statusText << "\" on the screen:\n"
        << last;
  }

  // Types a message, waits for its answer, and gives the requests it made.
  std::vector<ApiRequest> say(const std::string& message, const std::string& statusText) {
    std::size_t before = terminal->requests().size();
    if (HasFatalFailure()) return {};
    std::string last;
    if (!terminal->enter(message, last)) {
      [&] { FAIL() << "the prompt never showed \"" << message << "\":\n" << last; }();
      return {};
    }
    awaitAnswer(statusText, message);
    return requestsAfter(before);
  }

  // Every request carried l's token, and at least one asked for an answer.
  void expectAllFrom(const std::vector<ApiRequest>& requests, const yavtest::RealLogin& l,
                     const std::string& when) const {
    if (HasFatalFailure()) return;
    bool streamed = false;
    for (const ApiRequest& r : requests) {
      EXPECT_EQ(r.token, token(l)) << when << ": " << r.method << " " << r.path;
      streamed = streamed || (r.stream && r.path.rfind("/v1/messages", 0) == 0);
    }
    EXPECT_TRUE(streamed) << when << ": no message reached the stand-in";
  }

  // A third account, carol, saved and live, so that a `yav run` of alice
  // or bob gets a session folder of its own.
  const yavtest::RealLogin carol = goodForYears(yavtest::makeRealLogin("carol", "Carol", '3'));
  void saveCarolLive() {
    yavtest::writeFile(credentialsPath(), carol.credentials);
    yavtest::writeFile(configPath(), trustedConfig(carol));
    RunResult added = yav({"add"});
    ASSERT_EQ(added.status, 0) << added.err;
    terminal->setFigures(token(carol), 0.50, 0.20);
  }
  // After a session moved from alice to bob: the live files are carol's as
  // before, and alice's tokens are back in her profile.
  void expectLiveCarolsAndAliceHome() const {
    EXPECT_EQ(yavtest::readFile(credentialsPath()), carol.credentials);
    EXPECT_EQ(liveUuid(), carol.uuid);
    EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
  }

  // The status line starts a move and does not wait for it: waits until
  // credentials (a path) hold to's tokens, and the status line shows the
  // move.
  void awaitMove(const std::string& credentials, const yavtest::RealLogin& to) {
    ASSERT_TRUE(
        yavtest::pollUntil([&] { return yavtest::readFile(credentials) == to.credentials; }, 60s))
        << credentials << " never got " << to.who << "'s tokens:\n"
        << terminal->screen();
    std::string last;
    EXPECT_TRUE(terminal->waitForScreen(
        [&](const std::string& s) { return has(s, "\u2192 " + to.email()); }, 60s, last))
        << "the status line never showed the move:\n"
        << last;
  }

  // `! yav next` typed in the session, which says said; the request that
  // follows at once (Claude Code hands what a shell command printed to the
  // model) is bob's.
  void typeNext(const std::string& said) {
    std::size_t before = terminal->requests().size();
    std::string last;
    ASSERT_TRUE(terminal->enterShell("yav next", last)) << last;
    ASSERT_TRUE(
        terminal->waitForScreen([&](const std::string& s) { return has(s, said); }, 60s, last))
        << last;
    awaitAnswer(statusOf(bob, 12), "after yav next");
    expectAllFrom(requestsAfter(before), bob, "after yav next");
  }

  // l's row in `yav ls`, with the figures kept for it.
  std::string listed(const yavtest::RealLogin& l) const {
    std::istringstream rows(yav({"ls"}).out);
    std::string row;
    while (std::getline(rows, row)) {
      if (has(row, l.email())) return row;
    }
    return "";
  }

  std::string statusOf(const yavtest::RealLogin& l, int fiveHour) const {
    return l.email() + " \u00b7 Pro \u00b7 5h " + std::to_string(fiveHour) + "%";
  }

  // The time the status line on screen gives for the 5-hour window's
  // reset, as it shows it; "" when it shows none.
  std::string resetOnScreen() const {
    const std::string screen = terminal->screen();
    const std::string mark = "(resets ";
    std::size_t at = screen.find(mark);
    if (at == std::string::npos) return "";
    at += mark.size();
    return screen.substr(at, screen.find(')', at) - at);
  }

  // A switch by hand from another terminal, and a message on the account
  // switched to, whose answer shows the status line its figures.
  void switchAndSay(const yavtest::RealLogin& l, const std::string& message, int fiveHour) {
    RunResult switched = yav({l.who});
    ASSERT_EQ(switched.status, 0) << switched.err;
    expectAllFrom(say(message, statusOf(l, fiveHour)), l, "on " + l.who);
  }
};

// A switch from another terminal: the running session's next message goes
// out with the other account's token, and its status line names it.
TEST_F(RunningClaude, SwitchOfTheLiveFilesMovesTheSessionAtItsNextMessage) {
  ASSERT_NO_FATAL_FAILURE(start());
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "before the switch");

  RunResult switched = yav({bob.who});
  ASSERT_EQ(switched.status, 0) << switched.err;
  EXPECT_TRUE(has(switched.out, "next message")) << switched.out;

  expectAllFrom(say("Say two", statusOf(bob, 12)), bob, "after the switch");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
}

// With automatic rotation on, the answer that takes the account to the
// threshold starts a move of the live files, and the next message goes out
// as the other account; that account's answers, far below it, start none.
TEST_F(RunningClaude, AutomaticRotationMovesTheSessionAfterTheAnswerThatCrossesTheThreshold) {
  RunResult on = yav({"auto", "on"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_NO_FATAL_FAILURE(start());
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "below the threshold");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);

  terminal->setFigures(token(alice), 0.97, 0.10);
  expectAllFrom(say("Say two", "5h 97%"), alice, "the answer that crosses it");
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), bob));

  expectAllFrom(say("Say three", statusOf(bob, 12)), bob, "the message after");
  EXPECT_FALSE(has(terminal->screen(), "\u2192")) << "the move still shows after the answer";
  expectAllFrom(say("Say four", statusOf(bob, 12)), bob, "the one after that");
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
  // Each account's figures are kept as its own, although Claude Code handed
  // the status line alice's once more after the move.
  EXPECT_TRUE(has(listed(alice), "5h 97%")) << listed(alice);
  EXPECT_TRUE(has(listed(bob), "5h 12%")) << listed(bob);
  RunResult shown = yav({"auto"});
  EXPECT_EQ(count(shown.out, alice.email() + " \u2192 " + bob.email()), 1) << shown.out;
}

// A person who switches back by hand to the account rotation left, still
// over the threshold, keeps it: its next answers move nothing.
TEST_F(RunningClaude, AHandSwitchBackAfterAMoveIsLeftAsChosen) {
  RunResult on = yav({"auto", "on"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_NO_FATAL_FAILURE(start());
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "below the threshold");
  terminal->setFigures(token(alice), 0.97, 0.10);
  expectAllFrom(say("Say two", "5h 97%"), alice, "the answer that crosses it");
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), bob));
  expectAllFrom(say("Say three", statusOf(bob, 12)), bob, "after the move");

  RunResult back = yav({alice.who});
  ASSERT_EQ(back.status, 0) << back.err;
  expectAllFrom(say("Say four", statusOf(alice, 97)), alice, "after the switch back");
  expectAllFrom(say("Say five", statusOf(alice, 97)), alice, "the message after");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials);
  RunResult shown = yav({"auto"});
  EXPECT_EQ(count(shown.out, "\u2192"), 1) << shown.out;
}

// A request refused at the account's 5-hour limit: Claude Code says so and
// hands the status line 100 %, which with rotation on moves the live files,
// and the message typed next goes out as the other account.
TEST_F(RunningClaude, ALimitReachedOutrightMovesTheSessionOn) {
  RunResult on = yav({"auto", "on"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_NO_FATAL_FAILURE(start());
  terminal->setAtLimit(token(alice), 0.10);

  std::string last;
  ASSERT_TRUE(terminal->enter("Say one", last)) << last;
  ASSERT_TRUE(terminal->waitForScreen(
      [&](const std::string& s) { return has(s, "hit your 5-hour limit"); }, 60s, last))
      << last;
  std::vector<ApiRequest> refused = terminal->requests();
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.front().token, token(alice));
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), bob));
  // The message met the limit and was not sent: the line asks for it again
  // until the account moved to answers.
  const std::string sendAgain = "message not sent: send it again";
  EXPECT_TRUE(
      terminal->waitForScreen([&](const std::string& s) { return has(s, sendAgain); }, 60s, last))
      << last;

  expectAllFrom(say("Say two", statusOf(bob, 12)), bob, "the message after");
  EXPECT_FALSE(has(terminal->screen(), sendAgain)) << terminal->screen();
  EXPECT_FALSE(has(terminal->screen(), "\u2192")) << terminal->screen();
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
}

// With automatic rotation off, `! yav next` typed in the session: the live
// files move to the account with room, and so does the session, from its
// very next request on.
TEST_F(RunningClaude, NextTypedInTheSessionMovesIt) {
  RunResult off = yav({"auto", "off"});
  ASSERT_EQ(off.status, 0) << off.err;
  ASSERT_NO_FATAL_FAILURE(start());
  terminal->setFigures(token(alice), 0.97, 0.10);
  expectAllFrom(say("Say one", statusOf(alice, 97)), alice, "before yav next");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), alice.credentials) << "a move with auto off";

  ASSERT_NO_FATAL_FAILURE(typeNext("Switched to \"" + bob.email() + "\""));

  expectAllFrom(say("Say two", statusOf(bob, 12)), bob, "the message after");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
}

// `! yav next` in Claude Code under `yav run`: that session moves to the
// idle account, while the live files keep theirs.
TEST_F(RunningClaude, NextTypedInAYavRunSessionMovesThatSessionAlone) {
  ASSERT_NO_FATAL_FAILURE(saveCarolLive());
  terminal->setFigures(token(alice), 0.97, 0.10);

  ASSERT_NO_FATAL_FAILURE(start({yavtest::yavPath(), "run", alice.who}));
  expectAllFrom(say("Say one", statusOf(alice, 97)), alice, "before yav next");

  ASSERT_NO_FATAL_FAILURE(typeNext("This session moved from"));
  expectAllFrom(say("Say two", statusOf(bob, 12)), bob, "the message after");

  expectLiveCarolsAndAliceHome();
}

// Automatic rotation in a `yav run` session: the answer that takes its
// account to the threshold moves that session alone.
TEST_F(RunningClaude, AutomaticRotationMovesAYavRunSessionAlone) {
  ASSERT_NO_FATAL_FAILURE(saveCarolLive());
  RunResult on = yav({"auto", "on", "--at", "90"});
  ASSERT_EQ(on.status, 0) << on.err;

  ASSERT_NO_FATAL_FAILURE(start({yavtest::yavPath(), "run", alice.who}));
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "below the threshold");
  terminal->setFigures(token(alice), 0.91, 0.10);
  expectAllFrom(say("Say two", "5h 91%"), alice, "the answer that crosses it");
  ASSERT_NO_FATAL_FAILURE(
      awaitMove(inHome(".yavhome/sessions/" + alice.email() + "/claude/.credentials.json"), bob));

  expectAllFrom(say("Say three", statusOf(bob, 12)), bob, "the message after");
  expectLiveCarolsAndAliceHome();
  EXPECT_TRUE(has(listed(alice), "5h 91%")) << listed(alice);
  EXPECT_TRUE(has(listed(bob), "5h 12%")) << listed(bob);
}

// Three accounts in turn, with the threshold at 90: each crossing moves the
// live files to the account with the most room, never back to one left at
// the threshold in a window that still runs, and once none has room nothing
// moves and the status line says which account has room first, and when.
TEST_F(RunningClaude, AutomaticRotationGoesRoundTheAccountsUntilNoneHasRoom) {
  ASSERT_NO_FATAL_FAILURE(saveCarolLive());
  RunResult on = yav({"auto", "on", "--at", "90"});
  ASSERT_EQ(on.status, 0) << on.err;
  // carol has more room than bob, who comes first by name.
  terminal->setFigures(token(bob), 0.40, 0.20);
  terminal->setFigures(token(carol), 0.12, 0.05);
  RunResult back = yav({alice.who});
  ASSERT_EQ(back.status, 0) << back.err;
  ASSERT_NO_FATAL_FAILURE(start());
  // alice's windows start first at the stand-in, so her 5-hour one is the
  // first to start afresh; yav knows the others' figures once a status
  // line has shown them.
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "on alice");
  const std::string aliceResets = resetOnScreen();
  ASSERT_NE(aliceResets, "") << terminal->screen();
  ASSERT_NO_FATAL_FAILURE(switchAndSay(bob, "Say two", 40));
  ASSERT_NO_FATAL_FAILURE(switchAndSay(carol, "Say three", 12));
  ASSERT_NO_FATAL_FAILURE(switchAndSay(alice, "Say four", 30));

  terminal->setFigures(token(alice), 0.92, 0.10);
  expectAllFrom(say("Say five", "5h 92%"), alice, "alice's crossing");
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), carol));
  std::size_t moved = terminal->requests().size();
  expectAllFrom(say("Say six", statusOf(carol, 12)), carol, "after the move to carol");

  // carol's crossing is of her weekly window; alice, at 92 %, is left.
  terminal->setFigures(token(carol), 0.40, 0.93);
  say("Say seven", "week 93%");
  expectAllFrom(requestsAfter(moved), carol, "on carol until her crossing");
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), bob));
  moved = terminal->requests().size();
  expectAllFrom(say("Say eight", statusOf(bob, 40)), bob, "after the move to bob");

  const std::string noRoom =
      "no account with room until " + aliceResets + " (" + alice.email() + ")";
  terminal->setFigures(token(bob), 0.95, 0.20);
  say("Say nine", noRoom);
  ASSERT_TRUE(
      yavtest::pollUntil([&] { return has(yav({"auto"}).out, "no account with room"); }, 60s))
      << yav({"auto"}).out;
  // The try is noted once, and the line keeps saying so while it holds:
  // the one drawn for the next answer, which its figure tells from the last.
  terminal->setFigures(token(bob), 0.96, 0.20);
  say("Say ten", "5h 96%");
  EXPECT_TRUE(has(terminal->screen(), noRoom)) << terminal->screen();
  expectAllFrom(requestsAfter(moved), bob, "on bob since the move");
  EXPECT_FALSE(has(terminal->screen(), "\u2192")) << terminal->screen();

  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(liveUuid(), bob.uuid);
  for (const yavtest::RealLogin& l : {alice, bob, carol}) {
    EXPECT_EQ(yavtest::readFile(profileFile(l, "credentials.json")), l.credentials) << l.who;
  }
  RunResult shown = yav({"auto"});
  EXPECT_EQ(count(shown.out, alice.email() + " \u2192 " + carol.email()), 1) << shown.out;
  EXPECT_EQ(count(shown.out, carol.email() + " \u2192 " + bob.email()), 1) << shown.out;
  EXPECT_EQ(count(shown.out, "\u2192"), 2) << shown.out;
  EXPECT_EQ(count(shown.out, bob.email() + ": no account with room"), 1) << shown.out;
}

// Claude Code under `yav run` of the live account runs on the live files:
// its account's crossing moves them, this terminal's session with every
// other on them, and the line shows the move it made.
TEST_F(RunningClaude, AutomaticRotationInAYavRunOfTheLiveAccountMovesTheLiveFiles) {
  RunResult on = yav({"auto", "on", "--at", "90"});
  ASSERT_EQ(on.status, 0) << on.err;
  ASSERT_NO_FATAL_FAILURE(start({yavtest::yavPath(), "run", alice.who}));
  expectAllFrom(say("Say one", statusOf(alice, 30)), alice, "below the threshold");
  EXPECT_FALSE(has(terminal->screen(), "\u2192")) << terminal->screen();

  terminal->setFigures(token(alice), 0.91, 0.10);
  expectAllFrom(say("Say two", "5h 91%"), alice, "the answer that crosses it");
  ASSERT_NO_FATAL_FAILURE(awaitMove(credentialsPath(), bob));
  std::size_t moved = terminal->requests().size();
  expectAllFrom(say("Say three", statusOf(bob, 12)), bob, "the message after");
  expectAllFrom(requestsAfter(moved), bob, "since the move");
  EXPECT_FALSE(has(terminal->screen(), "\u2192")) << terminal->screen();
  EXPECT_EQ(liveUuid(), bob.uuid);
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
  RunResult shown = yav({"auto"});
  EXPECT_EQ(count(shown.out, alice.email() + " \u2192 " + bob.email()), 1) << shown.out;
}

// `! yav next` typed in Claude Code under `yav run` of the live account
// switches the live files, which that terminal's session runs on, rather
// than refusing them as in use there.
TEST_F(RunningClaude, NextTypedInAYavRunOfTheLiveAccountSwitchesTheLiveFiles) {
  RunResult off = yav({"auto", "off"});
  ASSERT_EQ(off.status, 0) << off.err;
  terminal->setFigures(token(alice), 0.97, 0.10);
  ASSERT_NO_FATAL_FAILURE(start({yavtest::yavPath(), "run", alice.who}));
  expectAllFrom(say("Say one", statusOf(alice, 97)), alice, "before yav next");

  ASSERT_NO_FATAL_FAILURE(typeNext("Switched to \"" + bob.email() + "\""));
  expectAllFrom(say("Say two", statusOf(bob, 12)), bob, "the message after");
  EXPECT_EQ(yavtest::readFile(credentialsPath()), bob.credentials);
  EXPECT_EQ(liveUuid(), bob.uuid);
  EXPECT_EQ(yavtest::readFile(profileFile(alice, "credentials.json")), alice.credentials);
}

}  // namespace
