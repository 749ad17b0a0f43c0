#include "support/real_claude.hpp"

#include <cstdlib>

#include "base/fs.hpp"
#include "claude/login.hpp"
#include "support/fake_claude.hpp"

namespace yavtest {

namespace {

// The members of the config that belong to neither login; every writer must
// keep them.
const char* const kOwnMembers[] = {"numStartups", "hasCompletedOnboarding", "userID", "projects"};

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

}  // namespace

std::string realClaude() {
  const char* real = std::getenv("YAV_REAL_CLAUDE");
  return real == nullptr ? "" : real;
}

const std::map<std::string, std::string>& offlineClaudeEnv() {
  static const std::map<std::string, std::string> vars = {
      {"DISABLE_AUTOUPDATER", "1"},          {"DISABLE_TELEMETRY", "1"},
      {"DISABLE_ERROR_REPORTING", "1"},      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
      {"HTTPS_PROXY", "http://127.0.0.1:9"}, {"HTTP_PROXY", "http://127.0.0.1:9"},
      {"https_proxy", "http://127.0.0.1:9"}, {"http_proxy", "http://127.0.0.1:9"},
  };
  return vars;
}

RealLogin makeRealLogin(const std::string& who, const std::string& displayName, char digit) {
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

void RealClaudeHome::SetUp() {
  const std::string real = realClaude();
  if (real.empty()) {
    GTEST_SKIP() << "YAV_REAL_CLAUDE is not set; scripts/claude-code.sh installs the real "
                    "Claude Code and prints its path (make test-linux and scripts/wine-test.sh "
                    "set it): YAV_REAL_CLAUDE=$(scripts/claude-code.sh) yav_tests";
  }
  ASSERT_TRUE(fileExists(real)) << "YAV_REAL_CLAUDE names no file: " << real;
  makeDirs(inHome(".claude"));
  ASSERT_TRUE(setMode(inHome(".claude"), 0700));
  ASSERT_TRUE(writeRealClaudeWrapper(real, bin));
}

std::map<std::string, std::string> RealClaudeHome::env() const {
  std::map<std::string, std::string> e = homeEnv(home);
  // Claude Code started by yav gets them from here where no wrapper sets them.
  e.insert(offlineClaudeEnv().begin(), offlineClaudeEnv().end());
  e["PATH"] = pathWith(bin);
  e["YAV_LANG"] = "en";
  e["TZ"] = "UTC";
  if (tokensFolder != ".claude") e["CLAUDE_SECURESTORAGE_CONFIG_DIR"] = inHome(tokensFolder);
  if (!configDir.empty()) e["CLAUDE_CONFIG_DIR"] = inHome(configDir);
  for (const auto& [name, value] : moreEnv) e[name] = value;
  return e;
}

RunResult RealClaudeHome::yav(const std::vector<std::string>& args,
                              const std::string& input) const {
  RunOptions opts;
  opts.args = args;
  opts.env = env();
  opts.input = input;
  return runYav(opts);
}

RunResult RealClaudeHome::claude(const std::vector<std::string>& args) const {
  RunOptions opts;
  opts.args = args;
  opts.env = env();
  return runProgram(realClaudeWrapper(bin), opts);
}

std::string RealClaudeHome::inHome(const std::string& rel) const {
  std::string r = rel;
  for (char& c : r) {
    if (c == '/') c = yav::fs::separator();
  }
  return yav::fs::join({home, r});
}

std::string RealClaudeHome::configWith(const RealLogin& l) {
  return "{\n  \"numStartups\": 12,\n  \"hasCompletedOnboarding\": true,\n  \"userID\": "
         "\"5d41402abc4b2a76b9719d911017c592\",\n  \"projects\": {\n    \"/home/dev/app\": {\n"
         "      \"allowedTools\": [],\n      \"hasTrustDialogAccepted\": true,\n"
         "      \"lastCost\": 0.25\n    }\n  },\n  \"oauthAccount\": " +
         l.account + "\n}\n";
}

void RealClaudeHome::logIn(const RealLogin& l) {
  writeFile(credentialsPath(), l.credentials);
  ASSERT_TRUE(setMode(credentialsPath(), 0600));
  writeFile(configPath(), configWith(l));
}

void RealClaudeHome::saveBoth() {
  for (const RealLogin* l : {&bob, &alice}) {
    logIn(*l);
    RunResult r = yav({"add"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(readFile(profileFile(*l, "credentials.json")), l->credentials);
  }
}

yav::json::Object RealClaudeHome::config(const std::string& path) const {
  return decodeOrFail(readFile(path), path);
}

std::string RealClaudeHome::liveUuid(const std::string& path) const {
  yav::json::Object c = config(path);
  auto it = c.find("oauthAccount");
  return it == c.end() ? "" : yav::claude::parseAccount(it->second).uuid;
}

std::map<std::string, std::string> RealClaudeHome::membersBesideAccount(
    const std::string& path) const {
  std::map<std::string, std::string> out;
  for (const auto& [name, raw] : config(path)) {
    if (name != "oauthAccount") out[name] = normal(raw);
  }
  return out;
}

void RealClaudeHome::expectOwnMembersKept(const std::string& when) const {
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

AuthStatus RealClaudeHome::authStatus() const {
  RunResult r = claude({"auth", "status", "--json"});
  yav::json::Object s = decodeOrFail(
      r.out, "claude auth status --json (exit status " + std::to_string(r.status) + ") " + r.err);
  AuthStatus st;
  st.loggedIn = s.count("loggedIn") != 0 && s.at("loggedIn") == "true";
  if (auto it = s.find("email"); it != s.end()) {
    st.email = yav::json::decodeString(it->second).value_or("");
  }
  return st;
}

}  // namespace yavtest
