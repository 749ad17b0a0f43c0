#include "claude/login.hpp"
#include "claude/config_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace yav::claude {
namespace {

using yavtest::TempDir;

// Obviously fake tokens: the shape of Claude Code's credentials file, CRLF
// line ends and a trailing blank included, which must survive untouched.
const std::string kCredentials =
    "{\"claudeAiOauth\":{\"accessToken\":\"sk-ant-oat01-FAKE-ACCESS-TOKEN\","
    "\"refreshToken\":\"sk-ant-ort01-FAKE-REFRESH-TOKEN\",\"expiresAt\":1767200000000,\r\n"
    "\"refreshTokenExpiresAt\":1767225600000,\"scopes\":[\"user:inference\",\"user:profile\"],"
    "\"subscriptionType\":\"max\"}} \r\n";

// A config the way people leave it: members out of order, tab indentation,
// no final line feed, escapes, HTML characters, a raw U+2028, an invalid
// UTF-8 byte, and names that are only equal to their written form once
// decoded, which sort by what they decode to and keep the form they have.
const std::string kConfig =
    "{\n"
    "\t\"userID\": \"abc<def>&ghi\",\n"
    "\t\"numStartups\": 1.0e+2,\n"
    "\t\"oauthAccount\": {\n"
    "\t\t\"emailAddress\": \"old@example.com\",\n"
    "\t\t\"accountUuid\": \"11111111-1111-1111-1111-111111111111\"\n"
    "\t},\n"
    "\t\"projects\": {\"/home/u/x\": {\"allowedTools\": [], \"history\": [{\"display\": "
    "\"caf\\u00e9 \\\"q\\\"\", \"pastedContents\": {}}]}, \"/home/u/a\": {\"mcpServers\": {}}},\n"
    "\t\"Zeta\": true,\n"
    "\t\"tipsHistory\": {\"z\": 1, \"a\": -0.5E-3},\n"
    "\t\"emptyArr\": [ ],\n"
    "\t\"emptyObj\":{},\n"
    "\t\"nothing\": null,\n"
    "\t\"num\": 0,\n"
    "\t\"autoUpdates\": false,\n"
    "\t\"x\\u003cy>&z\": \"line\xE2\x80\xA8sep \xFF\",\n"
    "\t\"a\\u0001b\": \"ctl\",\n"
    "\t\"\\u0041BC\": [1, [2, {\"k\": \"v\"}], \"s\"],\n"
    "\t\"\\u00e9clair\": \"x\"\n"
    "}";

const std::string kNewAccount =
    "{\"emailAddress\":\"new@example.com\",\"accountUuid\":\"22222222-2222-2222-2222-"
    "222222222222\","
    "\"planDisplayName\":\"Max\",\"organizationName\":\"A & B <Co>\",\"extra\":{\"n\":[]}}";

const std::string kExpectedConfig =
    "{\n"
    "  \"\\u0041BC\": [\n"
    "    1,\n"
    "    [\n"
    "      2,\n"
    "      {\n"
    "        \"k\": \"v\"\n"
    "      }\n"
    "    ],\n"
    "    \"s\"\n"
    "  ],\n"
    "  \"Zeta\": true,\n"
    "  \"a\\u0001b\": \"ctl\",\n"
    "  \"autoUpdates\": false,\n"
    "  \"emptyArr\": [],\n"
    "  \"emptyObj\": {},\n"
    "  \"nothing\": null,\n"
    "  \"num\": 0,\n"
    "  \"numStartups\": 1.0e+2,\n"
    "  \"oauthAccount\": {\n"
    "    \"emailAddress\": \"new@example.com\",\n"
    "    \"accountUuid\": \"22222222-2222-2222-2222-222222222222\",\n"
    "    \"planDisplayName\": \"Max\",\n"
    "    \"organizationName\": \"A & B <Co>\",\n"
    "    \"extra\": {\n"
    "      \"n\": []\n"
    "    }\n"
    "  },\n"
    "  \"projects\": {\n"
    "    \"/home/u/x\": {\n"
    "      \"allowedTools\": [],\n"
    "      \"history\": [\n"
    "        {\n"
    "          \"display\": \"caf\\u00e9 \\\"q\\\"\",\n"
    "          \"pastedContents\": {}\n"
    "        }\n"
    "      ]\n"
    "    },\n"
    "    \"/home/u/a\": {\n"
    "      \"mcpServers\": {}\n"
    "    }\n"
    "  },\n"
    "  \"tipsHistory\": {\n"
    "    \"z\": 1,\n"
    "    \"a\": -0.5E-3\n"
    "  },\n"
    "  \"userID\": \"abc<def>&ghi\",\n"
    "  \"x\\u003cy>&z\": \"line\\u2028sep \xFF\",\n"
    "  \"\\u00e9clair\": \"x\"\n"
    "}\n";

bool onWindows() {
  return fs::separator() == '\\';
}

void expectMode(const std::string& path, unsigned mode) {
  if (onWindows()) return;  // no POSIX permission bits there
  EXPECT_EQ(yavtest::fileMode(path), mode) << path;
}

// Claude Code's two files in a scratch home.
struct ClaudeFiles {
  TempDir tmp;
  Paths paths{tmp.at(".claude/.credentials.json"), tmp.at(".claude.json")};
  ClaudeFiles() { yavtest::makeDirs(tmp.at(".claude")); }
  void put(const std::optional<std::string>& credentials,
           const std::optional<std::string>& config) const {
    if (credentials) yavtest::writeFile(paths.credentials, *credentials);
    if (config) yavtest::writeFile(paths.config, *config);
  }
  std::string credentials() const { return yavtest::readFile(paths.credentials); }
  std::string config() const { return yavtest::readFile(paths.config); }
  bool tempLeft() const {
    return yavtest::fileExists(paths.credentials + ".yav.tmp") ||
           yavtest::fileExists(paths.config + ".yav.tmp");
  }
};

// A config whose member "deep" nests `depth` arrays.
std::string nestedConfig(int depth) {
  return "{\"oauthAccount\":{\"accountUuid\":\"u\"},\"deep\":" + std::string(depth, '[') +
         std::string(depth, ']') + "}";
}

TEST(WriteLogin, RewritesConfigSortedAndReindentedWithTokensUnchanged) {
  ClaudeFiles f;
  f.put("{\"claudeAiOauth\":{\"accessToken\":\"sk-ant-oat01-OLD-FAKE\"}}", kConfig);
  Login login{kCredentials, kNewAccount};

  ASSERT_FALSE(writeLogin(f.paths, login));
  EXPECT_EQ(f.credentials(), kCredentials);
  EXPECT_EQ(f.config(), kExpectedConfig);
  expectMode(f.paths.credentials, 0600);
  expectMode(f.paths.config, 0600);
  EXPECT_FALSE(f.tempLeft());

  // The rewritten file is a fixed point: writing the same login again, now
  // from a laid-out file, gives the same bytes.
  ASSERT_FALSE(writeLogin(f.paths, login));
  EXPECT_EQ(f.config(), kExpectedConfig);

  auto [live, err] = readLogin(f.paths);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(live.credentials, kCredentials);
  Account a = live.accountInfo();
  EXPECT_EQ(a.uuid, "22222222-2222-2222-2222-222222222222");
  EXPECT_EQ(a.email, "new@example.com");
  EXPECT_EQ(a.plan, "Max");
}

TEST(WriteLogin, MissingConfigIsCreatedWithTheAccountAlone) {
  ClaudeFiles f;
  ASSERT_FALSE(writeLogin(f.paths, {"creds", " {\"accountUuid\" : \"u\"} "}));
  EXPECT_EQ(f.credentials(), "creds");
  EXPECT_EQ(f.config(), "{\n  \"oauthAccount\": {\n    \"accountUuid\": \"u\"\n  }\n}\n");
}

TEST(WriteLogin, WritesNothingWhenTheAccountTextIsNotOneJSONValue) {
  for (const char* account : {"", "   ", "{\"a\":", "{} {}", "1 2", "{\"a\":1}x", "nul"}) {
    SCOPED_TRACE(account);
    ClaudeFiles f;
    f.put("old creds", kConfig);
    EXPECT_TRUE(writeLogin(f.paths, {"new creds", account}));
    EXPECT_EQ(f.credentials(), "old creds");
    EXPECT_EQ(f.config(), kConfig);
    EXPECT_FALSE(f.tempLeft());
  }
}

TEST(WriteLogin, WritesNothingWhenTheConfigIsNotJSON) {
  ClaudeFiles f;
  f.put("old creds", "{\"oauthAccount\": {}");
  Error err = writeLogin(f.paths, {"new creds", "{}"});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message().rfind(f.paths.config + ": invalid JSON: ", 0), 0u) << err.message();
  EXPECT_EQ(f.credentials(), "old creds");
  EXPECT_EQ(f.config(), "{\"oauthAccount\": {}");
}

TEST(WriteLogin, AMissingFolderOfEitherFileChangesNeither) {
  for (bool credentialsFolderMissing : {true, false}) {
    SCOPED_TRACE(credentialsFolderMissing ? "credentials folder" : "config folder");
    ClaudeFiles f;
    f.put("old creds", kConfig);
    Paths paths = f.paths;
    (credentialsFolderMissing ? paths.credentials : paths.config) = f.tmp.at("missing/file.json");
    EXPECT_TRUE(writeLogin(paths, {"new creds", kNewAccount}));
    EXPECT_FALSE(yavtest::fileExists(f.tmp.at("missing")));
    EXPECT_EQ(f.credentials(), "old creds");
    EXPECT_EQ(f.config(), kConfig);
    EXPECT_FALSE(f.tempLeft());
  }
}

TEST(WriteLogin, StaleTemporaryFilesDoNotGetInTheWay) {
  ClaudeFiles f;
  f.put("old creds", "{}");
  yavtest::writeFile(f.paths.credentials + ".yav.tmp", "half a token from an earlier crash");
  yavtest::writeFile(f.paths.config + ".yav.tmp", "{\"half\":");
  ASSERT_FALSE(writeLogin(f.paths, {"new creds", "{}"}));
  EXPECT_EQ(f.credentials(), "new creds");
  EXPECT_EQ(f.config(), "{\n  \"oauthAccount\": {}\n}\n");
  expectMode(f.paths.credentials, 0600);
  EXPECT_FALSE(f.tempLeft());
}

// When the config cannot be replaced after the credentials were, the
// credentials go back as they were: a login split between two accounts
// would have one account's tokens saved under the other's name later.
TEST(WriteLogin, AConfigThatCannotBeReplacedPutsTheCredentialsBack) {
  for (const std::optional<std::string>& previous :
       {std::optional<std::string>("old creds"), std::optional<std::string>()}) {
    SCOPED_TRACE(previous.value_or("(no credentials file)"));
    ClaudeFiles f;
    f.put(previous, kConfig);
    auto [staged, err] = stageLogin(f.paths, {"new creds", kNewAccount});
    ASSERT_FALSE(err) << err.message();
    // Something puts a folder where the config was, between the two renames.
    yavtest::removeAll(f.paths.config);
    yavtest::makeDirs(f.paths.config + "/in-the-way");

    Error cerr = commitLogin(staged, previous);
    ASSERT_NE(asKind<UndoneError>(cerr), nullptr) << cerr.message();
    EXPECT_EQ(yavtest::fileExists(f.paths.credentials), previous.has_value());
    if (previous) {
      EXPECT_EQ(f.credentials(), *previous);
    }
    EXPECT_FALSE(f.tempLeft());
  }
}

TEST(WriteLogin, LargeConfigRoundTrips) {
  // Several megabytes: one long string and many small members.
  std::string big(3 * 1024 * 1024, 'x');
  std::string config = "{\"oauthAccount\":{},\"big\":\"" + big + "\"";
  for (int i = 0; i < 5000; ++i)
    config += ",\"m" + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  config += "}";
  ClaudeFiles f;
  f.put("creds", config);
  ASSERT_FALSE(writeLogin(f.paths, {"creds", kNewAccount}));

  auto [object, err] = readConfig(f.paths.config);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(object.size(), 5002u);
  EXPECT_EQ(object["big"], "\"" + big + "\"");
  EXPECT_EQ(object["m4999"], "[\n    4999\n  ]");
  EXPECT_EQ(parseAccount(object["oauthAccount"]).email, "new@example.com");
}

TEST(ReadLogin, NotLoggedInAndLoggedInCases) {
  struct Case {
    const char* name;
    std::optional<std::string> credentials;
    std::optional<std::string> config;
    std::optional<std::string> account;  // nullopt: not logged in
  };
  const Case cases[] = {
      {"no credentials, no config", std::nullopt, std::nullopt, std::nullopt},
      // The config is not even read without a credentials file.
      {"no credentials, broken config", std::nullopt, "{", std::nullopt},
      {"no credentials, logged-in config", std::nullopt, "{\"oauthAccount\":{}}", std::nullopt},
      {"no config", "c", std::nullopt, std::nullopt},
      {"config null", "c", " null ", std::nullopt},
      {"no oauthAccount", "c", "{\"userID\":\"x\"}", std::nullopt},
      {"oauthAccount null", "c", "{\"oauthAccount\": null }", std::nullopt},
      {"empty object", "c", "{\"oauthAccount\": {} }", "{}"},
      {"string null", "c", "{\"oauthAccount\":\"null\"}", "\"null\""},
      {"raw value kept as written", "c", "{\"oauthAccount\" :\n\t{ \"a\" : [1, 2] }\n}",
       "{ \"a\" : [1, 2] }"},
      {"last repeat wins", "c", "{\"oauthAccount\":{\"n\":1},\"oauthAccount\":{\"n\":2}}",
       "{\"n\":2}"},
      {"other letter case is another member", "c", "{\"OAuthAccount\":{}}", std::nullopt},
      {"empty credentials", "", "{\"oauthAccount\":{}}", "{}"},
      {"credentials not JSON", "not json\x01", "{\"oauthAccount\":1}", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClaudeFiles f;
    f.put(c.credentials, c.config);
    auto [login, err] = readLogin(f.paths);
    if (!c.account) {
      EXPECT_TRUE(isError(err, ErrNotLoggedIn)) << err.message();
      continue;
    }
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(login.credentials, *c.credentials);
    EXPECT_EQ(login.oauthAccount, *c.account);
  }
  EXPECT_EQ(ErrNotLoggedIn.message(), "not logged in to Claude Code");
}

// As the real Claude Code's `auth status` judged each of these texts: only
// an access token with the user:inference scope is a claude.ai login.
TEST(IsUsableLogin, OnlyWhatClaudeCodeTakesForALogin) {
  struct Case {
    const char* credentials;
    bool usable;
  };
  const Case cases[] = {
      {"", false},
      {"x", false},
      {"null", false},
      {"{}", false},
      {"[]", false},
      {R"({"claudeAiOauth":null})", false},
      {R"({"claudeAiOauth":{}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t"}})", false},
      {R"({"claudeAiOauth":{"refreshToken":"r"}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t","refreshToken":"r","expiresAt":1}})", false},
      {R"({"claudeAiOauth":{"accessToken":"","scopes":["user:inference"]}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t","scopes":[]}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t","scopes":["user:profile"]}})", false},
      {R"({"other":1,"claudeAiOauth":{"accessToken":"t","scopes":["user:inference"]}})", true},
      {R"( {"claudeAiOauth":{"scopes":["user:profile","user:inference"],"accessToken":"t"}} )",
       true},
      // JSON.parse keeps the last of repeated names, and reads them exactly.
      {R"({"claudeAiOauth":{"accessToken":"t","scopes":["user:inference"]},"claudeAiOauth":{}})",
       false},
      {R"({"ClaudeAiOauth":{"accessToken":"t","scopes":["user:inference"]}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t","scopes":[["user:inference"]]}})", false},
      {R"({"claudeAiOauth":{"accessToken":"t","scopes":["user:inference"])", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUsableLogin(c.credentials), c.usable) << c.credentials;
  }
}

TEST(ReadLogin, EmptyCredentialsGiveNoTokenFacts) {
  ClaudeFiles f;
  f.put("", "{\"oauthAccount\":{}}");
  auto [login, err] = readLogin(f.paths);
  ASSERT_FALSE(err) << err.message();
  Token t = login.tokenInfo();
  EXPECT_EQ(t.subscription, "");
  EXPECT_TRUE(t.refreshExpires.zero);
  Account a = login.accountInfo();
  EXPECT_EQ(a.uuid + a.email + a.plan, "");
}

TEST(ReadConfig, InvalidJSONNamesTheFileAndKeepsTheCause) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"white space only", " \n\t "},
      {"array", "[{\"oauthAccount\":{}}]"},
      {"string", "\"x\""},
      {"number", "1"},
      {"boolean", "true"},
      {"syntax error", "{\"a\":}"},
      {"missing close", "{\"a\":1"},
      {"second value", "{} {}"},
      {"trailing garbage", "{}x"},
      {"NUL in a string", std::string("{\"a\":\"x\0y\"}", 11)},
      {"NUL after the value", std::string("{}\0", 3)},
      {"nested too deep", nestedConfig(2 * json::kMaxDepth)},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    ClaudeFiles f;
    f.put("c", content);
    auto [object, err] = readConfig(f.paths.config);
    ASSERT_TRUE(err);
    std::string prefix = f.paths.config + ": invalid JSON: ";
    EXPECT_EQ(err.message().rfind(prefix, 0), 0u) << err.message();
    Error cause = err.unwrap();
    ASSERT_TRUE(cause);
    EXPECT_EQ(prefix + cause.message(), err.message());

    // readLogin reports the same fault instead of "not logged in".
    auto [login, rerr] = readLogin(f.paths);
    EXPECT_EQ(rerr.message(), err.message());
  }
}

TEST(ReadConfig, MissingFileAndNullAreEmpty) {
  ClaudeFiles f;
  auto [missing, err] = readConfig(f.paths.config);
  EXPECT_FALSE(err);
  EXPECT_TRUE(missing.empty());
  f.put(std::nullopt, "\n null \n");
  auto [null, nerr] = readConfig(f.paths.config);
  EXPECT_FALSE(nerr);
  EXPECT_TRUE(null.empty());
}

TEST(ReadConfig, UnreadableConfigIsNotMistakenForMissing) {
  ClaudeFiles f;
  yavtest::makeDirs(f.paths.config);  // a folder where the file should be
  auto [object, err] = readConfig(f.paths.config);
  EXPECT_TRUE(err);
  EXPECT_FALSE(isNotExist(err));
}

TEST(ReadConfig, DeepButAllowedNestingIsRead) {
  ClaudeFiles f;
  f.put("c", nestedConfig(json::kMaxDepth - 1));
  auto [login, err] = readLogin(f.paths);
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(login.accountInfo().uuid, "u");
}

TEST(EncodeJSON, EmptyObjectAndNameEscapes) {
  auto [empty, err] = encodeJSON({});
  ASSERT_FALSE(err);
  EXPECT_EQ(empty, "{}\n");

  // Top-level names are written from their decoded text.
  json::Object named{{"q\"b\\s\n", "1"}, {"", "2"}, {"\xE2\x80\xA9", "3"}};
  auto [text, nerr] = encodeJSON(named);
  ASSERT_FALSE(nerr) << nerr.message();
  EXPECT_EQ(text, "{\n  \"\": 2,\n  \"q\\\"b\\\\s\\n\": 1,\n  \"\\u2029\": 3\n}\n");
}

TEST(IsEmptyJSON, OnlyBlankAndNullAreEmpty) {
  for (const char* raw : {"", " \t\r\n", "null", "\n null \t"}) {
    EXPECT_TRUE(isEmptyJSON(raw)) << raw;
  }
  for (const char* raw :
       {"{}", "[]", "\"\"", "\"null\"", "Null", "NULL", "0", "false", "nul", "null null"}) {
    EXPECT_FALSE(isEmptyJSON(raw)) << raw;
  }
}

TEST(ParseAccount, ReadsExactStringMembersOnly) {
  struct Case {
    const char* text;
    Account want;
  };
  const Case cases[] = {
      {"{\"accountUuid\":\"u-1\",\"emailAddress\":\"a@b.c\",\"planDisplayName\":\"Pro\"}",
       {"u-1", "a@b.c", "Pro", "", ""}},
      {"{\"emailAddress\":\"a\\u0040b.c\",\"planDisplayName\":\"Caf\\u00e9 \\\"x\\\"\"}",
       {"", "a@b.c", "Caf\xC3\xA9 \"x\"", "", ""}},
      {"{\"accountUuid\":\"u\",\"organizationUuid\":\"o-1\",\"organizationName\":\"Team\"}",
       {"u", "", "", "o-1", "Team"}},
      {"{\"accountUuid\":\"u\",\"organizationUuid\":7,\"OrganizationName\":\"Team\"}",
       {"u", "", "", "", ""}},
      {"{\"AccountUuid\":\"u\",\"EMAILADDRESS\":\"e\",\"planDisplayname\":\"p\"}", {}},
      {"{\"accountUuid\":1,\"emailAddress\":42,\"planDisplayName\":true}", {}},
      {"{\"accountUuid\":null,\"emailAddress\":{\"a\":\"b\"},\"planDisplayName\":[\"p\"]}", {}},
      {"{\"emailAddress\":\"first\",\"emailAddress\":\"last\"}", {"", "last", "", "", ""}},
      {"{\"emailAddress\":\"a@b.c\"", {}},
      {"null", {}},
      {"[{\"emailAddress\":\"a@b.c\"}]", {}},
      {"\"text\"", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Account got = parseAccount(c.text);
    EXPECT_EQ(got.uuid, c.want.uuid) << c.text;
    EXPECT_EQ(got.email, c.want.email) << c.text;
    EXPECT_EQ(got.plan, c.want.plan) << c.text;
    EXPECT_EQ(got.org, c.want.org) << c.text;
    EXPECT_EQ(got.orgName, c.want.orgName) << c.text;
  }
}

// One person in two organizations is two accounts; an account saved
// without an organization is only ever the same as one without.
TEST(SameAccount, IsThePersonInTheOrganization) {
  struct Case {
    Account a, b;
    bool same;
  };
  const Case cases[] = {
      {{"u", "", "", "o1", ""}, {"u", "x", "", "o1", "other name"}, true},
      {{"u", "", "", "o1", ""}, {"u", "", "", "o2", ""}, false},
      {{"u", "", "", "", ""}, {"u", "", "", "o1", ""}, false},
      {{"u", "", "", "", ""}, {"u", "", "", "", ""}, true},
      {{"u", "", "", "o1", ""}, {"v", "", "", "o1", ""}, false},
      {{"", "", "", "o1", ""}, {"", "", "", "o1", ""}, false},
      {{"", "", "", "", ""}, {"", "", "", "", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameAccount(c.a, c.b), c.same) << c.a.id() << " / " << c.b.id();
    EXPECT_EQ(sameAccount(c.b, c.a), c.same) << c.b.id() << " / " << c.a.id();
  }
}

TEST(ParseToken, SubscriptionAndRefreshExpiry) {
  struct Case {
    const char* name;
    std::string text;
    std::string subscription;
    std::optional<std::pair<std::int64_t, std::int32_t>> expires;  // sec, nsec; nullopt: zero
  };
  auto oauth = [](const std::string& expires) {
    return "{\"claudeAiOauth\":{\"subscriptionType\":\"pro\",\"refreshTokenExpiresAt\":" + expires +
           "}}";
  };
  const Case cases[] = {
      {"fixture", kCredentials, "max", {{1767225600, 0}}},
      {"milliseconds kept", oauth("1767225600123"), "pro", {{1767225600, 123000000}}},
      {"zero", oauth("0"), "pro", std::nullopt},
      {"negative", oauth("-1500"), "pro", std::nullopt},
      {"below one millisecond", oauth("0.5"), "pro", std::nullopt},
      {"fraction truncated", oauth("1500.9"), "pro", {{1, 500000000}}},
      {"exponent form", oauth("1.5e3"), "pro", {{1, 500000000}}},
      {"string", oauth("\"1767225600000\""), "pro", std::nullopt},
      {"null", oauth("null"), "pro", std::nullopt},
      {"too large for int64", oauth("1e300"), "pro", std::nullopt},
      {"two to the 63", oauth("9223372036854775808"), "pro", std::nullopt},
      {"beyond double", oauth("1e400"), "pro", std::nullopt},
      {"missing", "{\"claudeAiOauth\":{\"subscriptionType\":\"team\"}}", "team", std::nullopt},
      {"other letter case",
       "{\"CLAUDEAIOAUTH\":{\"SubscriptionType\":\"pro\",\"refreshtokenexpiresat\":2000}}",
       "pro",
       {{2, 0}}},
      {"escaped value and name", "{\"claude\\u0041iOauth\":{\"subscriptionType\":\"m\\u0061x\"}}",
       "max", std::nullopt},
      {"last match wins",
       "{\"claudeAiOauth\":{\"subscriptionType\":\"pro\",\"SUBSCRIPTIONTYPE\":\"max\"}}", "max",
       std::nullopt},
      {"wrong type keeps the earlier value",
       "{\"claudeAiOauth\":{\"subscriptionType\":\"pro\",\"subscriptiontype\":7,"
       "\"refreshTokenExpiresAt\":3000,\"refreshTokenExpiresAt\":\"x\"}}",
       "pro",
       {{3, 0}}},
      {"wrong type does not stop the others",
       "{\"claudeAiOauth\":{\"subscriptionType\":[\"pro\"],\"refreshTokenExpiresAt\":4000}}",
       "",
       {{4, 0}}},
      {"nested value skipped",
       "{\"other\":{\"claudeAiOauth\":{\"subscriptionType\":\"no\"}},\"claudeAiOauth\":{\"x\":"
       "[[{\"subscriptionType\":\"no\"}]],\"subscriptionType\":\"pro\"}}",
       "pro", std::nullopt},
      {"deeply nested neighbour",
       "{\"claudeAiOauth\":{\"x\":" + std::string(9000, '[') + std::string(9000, ']') +
           ",\"subscriptionType\":\"pro\"}}",
       "pro", std::nullopt},
      {"claudeAiOauth not an object", "{\"claudeAiOauth\":\"pro\"}", "", std::nullopt},
      {"invalid JSON gives nothing", oauth("2000").substr(0, oauth("2000").size() - 1), "",
       std::nullopt},
      {"array", "[" + oauth("2000") + "]", "", std::nullopt},
      {"empty", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Token t = parseToken(c.text);
    EXPECT_EQ(t.subscription, c.subscription);
    if (!c.expires) {
      EXPECT_TRUE(t.refreshExpires.zero);
      continue;
    }
    EXPECT_FALSE(t.refreshExpires.zero);
    EXPECT_EQ(t.refreshExpires.sec, c.expires->first);
    EXPECT_EQ(t.refreshExpires.nsec, c.expires->second);
  }
}

TEST(ParseToken, LargestWholeMillisecondCountFits) {
  // The largest double below 2^63 still converts; it must not be refused as
  // too large.
  Token t = parseToken("{\"claudeAiOauth\":{\"refreshTokenExpiresAt\":9223372036854774784}}");
  EXPECT_EQ(t.refreshExpires, timeutil::fromUnixMillis(9223372036854774784));
}

}  // namespace
}  // namespace yav::claude
