/*
 * Writes the texts of a made-up login into a scratch home, either as the live credentials and
 * config or as a saved profile, and checks a profile's files against the same texts. The account
 * value exists in two layouts, compact from makeLogin() and indented from laidOut(), so a field
 * changed in one has to change in the other.
 */
#include "support/claude_home.hpp"

namespace yavtest {

Login makeLogin(const std::string& name, int generation) {
  // Only the tokens carry the generation: "a" with 2 gives test-access-a-2, with the same account
  // text as 1.
  std::string g = std::to_string(generation);
  return {name,
          "{\n  \"claudeAiOauth\": {\n    \"accessToken\": \"test-access-" + name + "-" + g +
              "\",\n    \"refreshToken\": \"test-refresh-" + name + "-" + g +
              "\",\n    \"expiresAt\": 1700000000000,\n    \"refreshTokenExpiresAt\": "
              "4102444800000,\n    \"scopes\": [\"user:inference\"],\n    \"subscriptionType\": "
              "\"max\"\n  }\n}\n",
          "{\"accountUuid\":\"uuid-" + name + "\",\"emailAddress\":\"" + name +
              "@example.com\",\"planDisplayName\":\"pro\"}"};
}

std::string laidOut(const Login& l) {
  return "{\n    \"accountUuid\": \"uuid-" + l.name + "\",\n    \"emailAddress\": \"" + l.name +
         "@example.com\",\n    \"planDisplayName\": \"pro\"\n  }";
}

std::string ClaudeHome::configOf(const Login& l) {
  // The spelling 1.0e+2 appears unchanged in rewrittenConfigOf() too, so a number printed anew as
  // 100 would not match.
  return "{\"numStartups\": 3, \"oauthAccount\": " + l.account +
         ", \"projects\": {\"/w\": {\"x\": 1.0e+2}}, \"theme\": \"dark\"}";
}

std::string ClaudeHome::rewrittenConfigOf(const Login& l) {
  return "{\n  \"numStartups\": 3,\n  \"oauthAccount\": " + laidOut(l) +
         ",\n  \"projects\": {\n    \"/w\": {\n      \"x\": 1.0e+2\n    }\n  },\n  \"theme\": "
         "\"dark\"\n}\n";
}

void ClaudeHome::setLive(const Login& l) {
  writeFile(credentialsPath(), l.credentials);
  writeFile(configPath(), configOf(l));
}

void ClaudeHome::saveProfile(const Login& l, const std::string& as) {
  // Another name changes the folder alone; the files still hold l's own texts.
  std::string name = as.empty() ? l.name : as;
  makeDirs(home.at(".yavhome/profiles/" + name));
  writeFile(profileFile(name, "credentials.json"), l.credentials);
  writeFile(profileFile(name, "account.json"), l.account);
}

void ClaudeHome::expectProfile(const std::string& name, const Login& l) {
  EXPECT_EQ(readFile(profileFile(name, "credentials.json")), l.credentials) << name;
  EXPECT_EQ(readFile(profileFile(name, "account.json")), l.account) << name;
}

RunResult ClaudeHome::yav(const std::vector<std::string>& args, const std::string& input) {
  return runYavAt(home.path(), claude, args, input);
}

}  // namespace yavtest
