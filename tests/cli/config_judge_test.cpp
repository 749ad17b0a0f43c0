// The config rewrite of a switch, judged by the JSON.parse that Claude Code
// reads its config with: over random configs, each switched through the
// built yav in a scratch home, the new config must read as the old one
// with only oauthAccount replaced. The configs are made to stress names:
// escapes, lone and paired surrogates, damaged UTF-8, repeats that are the
// same name to JavaScript though written otherwise, and oauthAccount
// spelled in escapes, repeated, or nearly matched.
//
// Each config comes from its seed alone, so a seed replays it:
//   YAV_CONFIG_JUDGE_SEEDS=<seed>[,<seed>...] yav_tests
//     --gtest_filter='ConfigJudge.*'
// YAV_CONFIG_JUDGE_SEEDS=random draws new seeds (YAV_CONFIG_JUDGE_COUNT of
// them), printed before they run.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "process/process.hpp"
#include "support/claude_home.hpp"
#include "support/seeds.hpp"
#include "support/support.hpp"

namespace {

using yavtest::Login;

// Pieces of string content as written between the quotes: each is valid
// in a JSON string, and several read alike to JavaScript ("a" and "\u0061",
// a pair of escapes and the raw character, damaged bytes and U+FFFD) or
// alike to a careless decoder (a lone surrogate and U+FFFD).
const std::vector<std::string> kPieces = {
    "a",
    "b",
    "\\u0061",
    "\\udc00",
    "\\ud800",
    "\\uDBFF",
    "\\ud800\\udc00",
    "\\uD800\\uDC00",
    "\xF0\x90\x80\x80",
    "\\ufffd",
    "\xEF\xBF\xBD",
    "\x80",
    "\xE2\x80",
    "\xC0\x80",
    "\xED\xA0\x80",
    "\xFF",
    "\xF4\x90\x80\x80",
    "\xF0\x90\x80",
    "\xE2\x80\xA8",
    "\\u2028",
    "\\n",
    "\\\"",
    "\\\\",
    "\\/",
    "/",
    "\xC3\xA9",
    "\\u00e9",
    "\\u00E9",
};

// The name JavaScript reads as oauthAccount, spelled in ways it reads alike,
// and names that only come near it.
const std::vector<std::string> kAccountNames = {
    "oauthAccount",
    "oauth\\u0041ccount",
    "\\u006fauthAccount",
    "oauthAccoun\\u0074",
};
const std::vector<std::string> kNearNames = {
    "oauthAccount\\udc00",      "oauthAccount\x80", "oauthAccount\\ufffd",
    "oauthAccount\xEF\xBF\xBD", "oauthaccount",     "oauthAccount\xE2\x80",
};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed), style_(pick(3)) {}

  // A config whose oauthAccount (the last member JavaScript reads by that
  // name) is account's, with the fields given as raw values.
  std::string config(const std::vector<std::pair<std::string, std::string>>& account) {
    std::vector<std::pair<std::string, std::string>> members;
    const std::size_t count = pick(10);
    for (std::size_t i = 0; i < count; ++i) members.emplace_back(name(), value(1, 3));
    for (std::size_t n = pick(3); n > 0; --n) {
      members.insert(members.begin() + static_cast<long>(pick(members.size() + 1)),
                     {oneOf(kNearNames), value(1, 2)});
    }
    // The account's member after every other of its name, which may come
    // before it with any value.
    const std::size_t at = pick(members.size() + 1);
    members.insert(members.begin() + static_cast<long>(at),
                   {oneOf(kAccountNames), object(account, 1)});
    for (std::size_t n = pick(3); n > 0; --n) {
      members.insert(members.begin() + static_cast<long>(pick(at + 1)),
                     {oneOf(kAccountNames), value(1, 2)});
    }
    return object(members, 0) + (style_ == kLaidOut ? "\n" : "");
  }

 private:
  static constexpr std::size_t kLaidOut = 0;  // as Claude Code writes it
  static constexpr std::size_t kCompact = 1;
  // styles past these spread white space about at random

  std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  bool chance(std::size_t percent) { return pick(100) < percent; }
  const std::string& oneOf(const std::vector<std::string>& from) { return from[pick(from.size())]; }

  std::string name() {
    if (!names_.empty() && chance(25)) return oneOf(names_);
    std::string n;
    for (std::size_t k = pick(4); k > 0; --k) n += oneOf(kPieces);
    names_.push_back(n);
    return n;
  }

  std::string value(int level, int depth) {
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0:
        return "null";
      case 1:
        return chance(50) ? "true" : "false";
      case 2:
        return oneOf({"0", "-1.5e+3", "12345678901234567890", "1E400", "-0", "0.1"});
      case 3:
      case 4:
      case 5: {
        std::string s = "\"";
        for (std::size_t k = pick(4); k > 0; --k) s += oneOf(kPieces);
        return s + "\"";
      }
      case 6: {
        std::vector<std::string> elements;
        for (std::size_t k = pick(4); k > 0; --k) elements.push_back(value(level + 1, depth - 1));
        return array(elements, level);
      }
      default: {
        std::vector<std::pair<std::string, std::string>> members;
        for (std::size_t k = pick(4); k > 0; --k) {
          members.emplace_back(name(), value(level + 1, depth - 1));
        }
        return object(members, level);
      }
    }
  }

  // What goes before a member or element, or before the closing bracket,
  // of a container at level.
  std::string gap(int level) {
    if (style_ == kLaidOut) return "\n" + std::string(static_cast<std::size_t>(level) * 2, ' ');
    if (style_ == kCompact) return "";
    return oneOf({"", " ", "\t", "\r\n", "\n   "});
  }
  std::string colon() {
    if (style_ == kLaidOut) return ": ";
    if (style_ == kCompact) return ":";
    return oneOf({":", " : ", ":\t", "\n:"});
  }

  std::string object(const std::vector<std::pair<std::string, std::string>>& members, int level) {
    if (members.empty()) return "{}";
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ",";
      out += gap(level + 1) + "\"" + members[i].first + "\"" + colon() + members[i].second;
    }
    return out + gap(level) + "}";
  }
  std::string array(const std::vector<std::string>& elements, int level) {
    if (elements.empty()) return "[]";
    std::string out = "[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out += ",";
      out += gap(level + 1) + elements[i];
    }
    return out + gap(level) + "]";
  }
  const std::string& oneOf(std::initializer_list<const char*> from) {
    scratch_ = *(from.begin() + static_cast<long>(pick(from.size())));
    return scratch_;
  }

  std::mt19937_64 rng_;
  std::size_t style_;
  std::vector<std::string> names_;
  std::string scratch_;
};

std::vector<std::pair<std::string, std::string>> accountFields(const Login& l) {
  return {{"accountUuid", "\"uuid-" + l.name + "\""},
          {"emailAddress", "\"" + l.name + "@example.com\""},
          {"planDisplayName", "\"pro\""}};
}

class ConfigJudge : public yavtest::ClaudeHome {};

TEST_F(ConfigJudge, EveryMemberButTheAccountReadsAsBefore) {
  auto [node, nerr] = yav::process::findProgram("node");
  if (nerr) GTEST_SKIP() << "node is not on PATH; scripts/deps.sh test installs it";
  // A few hundred configs take seconds; the same ones each run unless
  // asked for others.
  const int count = std::stoi(yavtest::envOr("YAV_CONFIG_JUDGE_COUNT", "300"));
  const std::string given = yavtest::envOr("YAV_CONFIG_JUDGE_SEEDS", "");
  std::vector<std::uint64_t> seeds = yavtest::seedsFrom(given, count);
  if (given.empty()) {
    for (int i = 1; i <= count; ++i) seeds.push_back(static_cast<std::uint64_t>(i));
    std::cout << "[ judge    ] seeds 1 to " << count << std::endl;
  } else {
    for (std::uint64_t seed : seeds) std::cout << "[ judge    ] seed " << seed << std::endl;
  }

  const Login logins[] = {yavtest::makeLogin("home"), yavtest::makeLogin("work")};
  for (const Login& l : logins) saveProfile(l);
  yavtest::TempDir cases;
  std::size_t live = 0;
  for (std::uint64_t seed : seeds) {
    const Login& from = logins[live];
    const Login& to = logins[1 - live];
    const std::string old = Generator(seed).config(accountFields(from));
    yavtest::writeFile(credentialsPath(), from.credentials);
    yavtest::writeFile(configPath(), old);
    yavtest::RunResult r = yav({to.name});
    ASSERT_EQ(r.status, 0) << "seed " << seed << ": " << r.out << r.err;
    const std::string base = cases.at(std::to_string(seed));
    yavtest::writeFile(base + ".old", old);
    yavtest::writeFile(base + ".new", yavtest::readFile(configPath()));
    yavtest::writeFile(base + ".account", to.account);
    live = 1 - live;
  }

  yavtest::RunOptions opts;
  opts.args = {std::string(YAV_SOURCE_DIR) + "/tests/cli/config_judge.js", cases.path()};
  yavtest::RunResult judged = yavtest::runProgram(node, opts);
  EXPECT_EQ(judged.status, 0) << "the configs of these seeds read otherwise after the switch:\n"
                              << judged.out << judged.err;
}

}  // namespace
