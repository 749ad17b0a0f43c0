// Switching while Claude Code is running and writing its own files, and
// while other yav runs switch at the same moment. Claude Code is played by
// yav_standin (tests/support/standin_main.cpp), a separate program that saves
// the config and refreshes the live tokens under Claude Code's lock folders
// in a tight loop. Nothing that either writer does may be lost: no config
// save, no account's newest tokens, and the live login may never end up
// split between two accounts.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "base/json.hpp"
#include "support/background.hpp"
#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

using yavtest::RunResult;

constexpr int kAccounts = 3;
#ifdef _WIN32
// Every switch starts processes under Wine, which is slow; Linux runs more.
constexpr int kSwitchesBesideClaude = 30;
constexpr int kSwitchesPerRun = 20;
#else
constexpr int kSwitchesBesideClaude = 60;
constexpr int kSwitchesPerRun = 40;
#endif

std::string name(int id) {
  return "acc" + std::to_string(id);
}

// Claude Code's credentials file as it lays it out, with test tokens that
// tell whose they are and which refresh made them.
std::string credentials(int id, long gen) {
  std::string tag = name(id) + "-g" + std::to_string(gen);
  return "{\n  \"claudeAiOauth\": {\n    \"accessToken\": \"test-access-" + tag +
         "\",\n    \"refreshToken\": \"test-refresh-" + tag +
         "\",\n    \"expiresAt\": 1700000000000,\n    \"refreshTokenExpiresAt\": 4102444800000,\n"
         "    \"scopes\": [\"user:inference\"],\n    \"subscriptionType\": \"max\"\n  }\n}\n";
}

std::string account(int id) {
  return "{\"accountUuid\":\"uuid-" + name(id) + "\",\"emailAddress\":\"" + name(id) +
         "@example.com\",\"planDisplayName\":\"Max\"}";
}

// The id after prefix in text ("acc<ID>"), or -1.
int idAfter(const std::string& text, const std::string& prefix) {
  std::size_t at = text.find(prefix);
  if (at == std::string::npos) return -1;
  int id = -1;
  const char* first = text.data() + at + prefix.size();
  if (std::from_chars(first, text.data() + text.size(), id).ec != std::errc()) return -1;
  return id;
}

// Whose tokens a credentials text holds, -1 for none.
int tokensOwner(const std::string& creds) {
  return idAfter(creds, "test-refresh-acc");
}

// Whose account an oauthAccount text names, -1 for none.
int accountOwner(const std::string& raw) {
  auto [object, err] = yav::json::decodeObject(raw);
  if (err) return -1;
  auto it = object.find("accountUuid");
  if (it == object.end()) return -1;
  return idAfter(yav::json::decodeString(it->second).value_or(""), "uuid-acc");
}

// Paths in the tests are UTF-8 on both platforms.
std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(fsPath(dir), ec)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

// What the stand-in reports at its stop.
struct StandInResult {
  long saves = -1, refreshes = -1, faults = -1;
  std::map<int, std::string> newest;  // the newest credentials it issued, by account
};

// yav_standin running over a home folder until stop() (or the end of the
// test, so that a failed assertion does not leave it running).
class StandIn {
 public:
  StandIn(const std::string& home, const yavtest::TempDir& control, std::uint64_t seed)
      : stopFile_(control.at("stop")), resultFile_(control.at("result")) {
    yavtest::RunOptions opts;
    opts.args = {home, stopFile_, resultFile_, std::to_string(seed)};
    program_.emplace(yavtest::builtProgram("yav_standin"), opts);
  }
  ~StandIn() { yavtest::writeFile(stopFile_, ""); }

  StandInResult stop() {
    yavtest::writeFile(stopFile_, "");
    const RunResult& r = program_->wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    StandInResult res;
    std::istringstream in(yavtest::readFile(resultFile_));
    std::string key, rest;
    while (in >> key && std::getline(in, rest)) {
      if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      if (key == "saves") res.saves = std::stol(rest);
      if (key == "refreshes") res.refreshes = std::stol(rest);
      if (key == "faults") res.faults = std::stol(rest);
      if (key.rfind("acc", 0) == 0) {
        res.newest[idAfter(key, "acc")] = yav::json::decodeString(rest).value_or("");
      }
    }
    EXPECT_GE(res.saves, 0) << "no result from the stand-in";
    return res;
  }

 private:
  std::string stopFile_, resultFile_;
  std::optional<yavtest::Background> program_;
};

class Concurrency : public ::testing::Test {
 protected:
  yavtest::TempDir home;
  yavtest::FakeClaude claude{home};

  std::string credentialsPath() const { return home.at(".claude/.credentials.json"); }
  std::string configPath() const { return home.at(".claude.json"); }
  std::string profilesDir() const { return home.at(".yavhome/profiles"); }
  std::string profileFile(const std::string& profile, const std::string& file) const {
    return home.at(".yavhome/profiles/" + profile + "/" + file);
  }

  // Every account saved as a profile of its name, acc0 live.
  void SetUp() override {
    yavtest::makeDirs(home.at(".claude"));
    for (int id = 0; id < kAccounts; ++id) {
      yavtest::makeDirs(home.at(".yavhome/profiles/" + name(id)));
      yavtest::writeFile(profileFile(name(id), "credentials.json"), credentials(id, 1));
      yavtest::writeFile(profileFile(name(id), "account.json"), account(id));
    }
    yavtest::writeFile(credentialsPath(), credentials(0, 1));
    yavtest::writeFile(configPath(), "{\"numStartups\": 3, \"oauthAccount\": " + account(0) +
                                         ", \"projects\": {\"/w\": {\"x\": 1.0e+2}}, "
                                         "\"theme\": \"dark\"}");
  }

  RunResult yav(const std::vector<std::string>& args) {
    return yavtest::runYavAt(home.path(), claude, args);
  }

  // The config's members, after checking that it is valid JSON and still
  // holds the members that neither yav nor Claude Code's saves touch.
  yav::json::Object checkedConfig() {
    auto [config, err] = yav::json::decodeObject(yavtest::readFile(configPath()));
    EXPECT_FALSE(err) << "the config is no longer valid JSON: " << err.message();
    EXPECT_EQ(config["numStartups"], "3");
    EXPECT_EQ(config["theme"], "\"dark\"");
    auto [projects, perr] = yav::json::decodeObject(config["projects"]);
    EXPECT_FALSE(perr);
    EXPECT_EQ(yav::json::decodeObject(projects["/w"]).value["x"], "1.0e+2");
    return config;
  }

  // Whether the live tokens belong to the account the config names.
  bool liveLoginSplit(const yav::json::Object& config) {
    int tokens = tokensOwner(yavtest::readFile(credentialsPath()));
    auto it = config.find("oauthAccount");
    int owner = it == config.end() ? -1 : accountOwner(it->second);
    EXPECT_NE(tokens, -1) << "no live tokens";
    EXPECT_EQ(tokens, owner) << "the live tokens are " << name(tokens) << "'s, the config names "
                             << name(owner);
    return tokens != owner;
  }

  // The profile of each account, found by the account it names, as yav
  // finds it.
  std::map<int, std::string> profileOf() {
    std::map<int, std::string> found;
    for (const std::string& p : listDir(profilesDir())) {
      int id = accountOwner(yavtest::readFile(profileFile(p, "account.json")));
      EXPECT_EQ(found.count(id), 0u) << "two profiles for " << name(id);
      found[id] = p;
    }
    EXPECT_EQ(found.size(), static_cast<std::size_t>(kAccounts));
    return found;
  }

  // Profiles that hold another account's tokens.
  int misplacedTokens() {
    int misplaced = 0;
    for (const auto& [id, profile] : profileOf()) {
      int holder = tokensOwner(yavtest::readFile(profileFile(profile, "credentials.json")));
      EXPECT_EQ(holder, id) << "profile " << profile << " of " << name(id) << " holds "
                            << name(holder) << "'s tokens";
      misplaced += holder != id;
    }
    return misplaced;
  }

  // Accounts whose newest tokens are neither live nor in their own profile.
  int lostTokens(const std::map<int, std::string>& newest) {
    std::string live = yavtest::readFile(credentialsPath());
    std::map<int, std::string> profiles = profileOf();
    int lost = 0;
    for (const auto& [id, want] : newest) {
      bool kept = live == want ||
                  (profiles.count(id) != 0 &&
                   yavtest::readFile(profileFile(profiles[id], "credentials.json")) == want);
      EXPECT_TRUE(kept) << "the newest tokens of " << name(id) << " are lost";
      lost += !kept;
    }
    return lost;
  }

  // What a run left that it should have removed: yav's temporary files
  // anywhere, and Claude Code's lock folders, which would keep Claude Code
  // waiting for seconds.
  void expectNothingLeftBehind() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(fsPath(home.path()), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string file = it->path().filename().string();
      EXPECT_FALSE(file.size() > 8 && file.ends_with(".yav.tmp")) << it->path().string();
    }
    for (const char* lock : {".claude.json.lock", ".claude.lock", ".claude/.storage-write.lock",
                             ".claude/.oauth_refresh.lock"}) {
      EXPECT_FALSE(yavtest::fileExists(home.at(lock))) << lock << " was left behind";
    }
  }

  void report(const std::string& key, long value) {
    RecordProperty(key, std::to_string(value));
    std::cout << "  " << key << ": " << value << "\n";
  }
};

TEST_F(Concurrency, BesideClaudeCode) {
  yavtest::TempDir control;
  StandIn standIn(home.path(), control, 20261214);

  std::mt19937 rng(7);
  int live = 0, failed = 0;
  for (int i = 0; i < kSwitchesBesideClaude; ++i) {
    int target = (live + 1 + static_cast<int>(rng() % (kAccounts - 1))) % kAccounts;
    RunResult r = yav({name(target)});
    EXPECT_EQ(r.status, 0) << "switch " << i << " to " << name(target) << ": " << r.err;
    failed += r.status != 0;
    live = target;
  }
  StandInResult done = standIn.stop();
  EXPECT_EQ(done.faults, 0) << "the stand-in could not do its work";
  // Without both kinds of writes beside the switches there is nothing to lose.
  EXPECT_GT(done.saves, 0);
  EXPECT_GT(done.refreshes, 0);

  yav::json::Object config = checkedConfig();
  long counted = yav::json::decodeNumber(config["standInSaves"]).value_or(0);
  EXPECT_EQ(counted, done.saves) << "config saves of Claude Code were lost";

  std::map<int, std::string> newest;
  for (int id = 0; id < kAccounts; ++id) {
    newest[id] = done.newest.count(id) != 0 ? done.newest[id] : credentials(id, 1);
  }
  int lost = lostTokens(newest);
  int misplaced = misplacedTokens();
  bool split = liveLoginSplit(config);
  expectNothingLeftBehind();

  report("switches", kSwitchesBesideClaude);
  report("failedSwitches", failed);
  report("standInSaves", done.saves);
  report("lostSaves", done.saves - counted);
  report("standInRefreshes", done.refreshes);
  report("lostTokens", lost);
  report("misplacedTokens", misplaced);
  report("splitLogin", split);
}

TEST_F(Concurrency, ThreeYavRunsAtOnce) {
  constexpr int kRuns = 3;
  std::vector<std::vector<RunResult>> results(kRuns);
  std::atomic<int> ready{0};
  std::vector<std::thread> runs;
  for (int t = 0; t < kRuns; ++t) {
    runs.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t + 1));
      ready.fetch_add(1);
      while (ready.load() < kRuns) std::this_thread::yield();
      for (int i = 0; i < kSwitchesPerRun; ++i) {
        results[t].push_back(yav({name(static_cast<int>(rng() % kAccounts))}));
      }
    });
  }
  for (std::thread& run : runs) run.join();

  int failed = 0;
  for (int t = 0; t < kRuns; ++t) {
    for (std::size_t i = 0; i < results[t].size(); ++i) {
      const RunResult& r = results[t][i];
      EXPECT_EQ(r.status, 0) << "run " << t << ", switch " << i << ": " << r.err;
      failed += r.status != 0;
    }
  }

  yav::json::Object config = checkedConfig();
  EXPECT_EQ(config.count("standInSaves"), 0u);
  std::map<int, std::string> original;
  for (int id = 0; id < kAccounts; ++id) original[id] = credentials(id, 1);
  int lost = lostTokens(original);
  int misplaced = misplacedTokens();
  bool split = liveLoginSplit(config);
  expectNothingLeftBehind();

  report("switches", kRuns * kSwitchesPerRun);
  report("failedSwitches", failed);
  report("lostTokens", lost);
  report("misplacedTokens", misplaced);
  report("splitLogin", split);
}

}  // namespace
