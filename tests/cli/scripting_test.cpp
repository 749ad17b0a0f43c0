// The forms of `ls` and `current` for scripts, through the real binary: one
// JSON document of the documented shape, the same in every language, and
// never a token.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "base/json.hpp"
#include "support/background.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;
using yavtest::writeFile;

// The elements of a JSON array, each checked to be one valid value.
std::vector<std::string> elements(const std::string& array) {
  // Only objects directly inside the outer array are returned; a bare number, string or inner
  // array there is skipped. The checks below don't stop the scan, so a malformed array is reported
  // and still walked.
  std::vector<std::string> out;
  EXPECT_FALSE(yav::json::validate(array)) << array;
  EXPECT_EQ(yav::json::kindOf(array), yav::json::Kind::Array) << array;
  int depth = 0;
  bool inString = false;
  std::size_t start = 0;
  // Depth counts open brackets, the outer array being 1, so an element's object opens at 2. In
  // [{"a":{}},{}] the first object starts at index 1, the inner one reaches depth 3 and is passed
  // over, and the brace at index 8 closes the element as substr(1, 8).
  for (std::size_t i = 0; i < array.size(); ++i) {
    char c = array[i];
    if (inString) {
      // Skips the escaped character, so that \" doesn't end the string; brackets inside strings
      // never reach the depth count.
      if (c == '\\') ++i;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '[' || c == '{') {
      if (++depth == 2 && c == '{') start = i;
    } else if (c == ']' || c == '}') {
      if (depth-- == 2 && c == '}') out.push_back(array.substr(start, i + 1 - start));
    }
  }
  return out;
}

// Values stay as raw JSON text: a string keeps its quotes, and null or true is compared as that
// bare word.
yav::json::Object decode(const std::string& text) {
  auto [object, err] = yav::json::decodeObject(text);
  EXPECT_FALSE(err) << text;
  return object;
}

class Scripting : public yavtest::ClaudeHome {
 protected:
  Login mine = makeLogin("home");
  Login work = makeLogin("work");

  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    saveProfile(mine);
    saveProfile(work);
    // An account whose address is not ASCII, and with no expiry recorded.
    Login viet{
        "viet",
        "{\"claudeAiOauth\": {\"accessToken\": \"test-access-viet\", "
        "\"refreshToken\": \"test-refresh-viet\", \"subscriptionType\": \"max\"}}",
        "{\"accountUuid\":\"uuid-viet\",\"emailAddress\":\"nguy\u1ec5n@v\u00ed-d\u1ee5.vn\"}"};
    // Saved last yet expected between home and work: the tests below index profiles by name order,
    // not by the order of saving.
    saveProfile(viet);
  }
};

TEST_F(Scripting, LsJsonHasTheDocumentedShapeInEveryLanguage) {
  auto held = std::make_unique<yavtest::Background>(
      yavtest::yavPath(),
      yavtest::yavOptions(home.path(), claude, {"run", "work", "wait", "held"}));
  ASSERT_TRUE(claude.started("held"));
  writeFile(home.at(".yavhome/usage.json"),
            "{\"uuid-work\": {\"fiveHour\": {\"used\": 42.5, \"resetsAt\": 1000}, \"sevenDay\": "
            "{\"used\": 13, \"resetsAt\": 4102444800}, \"seen\": 1700000000}}");

  RunResult r = yav({"ls", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("test-"), std::string::npos) << "a token in the output";
  yav::json::Object top = decode(r.out);
  EXPECT_EQ(top.size(), 2u);
  EXPECT_EQ(top["cutOffSwitch"], "null");
  std::vector<std::string> profiles = elements(top["profiles"]);
  ASSERT_EQ(profiles.size(), 3u);

  yav::json::Object first = decode(profiles[0]);
  EXPECT_EQ(first, (yav::json::Object{{"name", "\"home\""},
                                      {"email", "\"home@example.com\""},
                                      {"organization", "null"},
                                      {"plan", "\"Pro\""},
                                      {"live", "true"},
                                      {"loginExpires", "\"2100-01-01T00:00:00Z\""},
                                      {"inSession", "false"},
                                      {"usage", "null"}}));
  yav::json::Object viet = decode(profiles[1]);
  EXPECT_EQ(viet["name"], "\"viet\"");
  EXPECT_EQ(yav::json::decodeString(viet["email"]), "nguy\u1ec5n@v\u00ed-d\u1ee5.vn");
  EXPECT_EQ(viet["plan"], "\"Max\"");
  EXPECT_EQ(viet["live"], "false");
  EXPECT_EQ(viet["loginExpires"], "null");

  yav::json::Object w = decode(profiles[2]);
  EXPECT_EQ(w["name"], "\"work\"");
  EXPECT_EQ(w["inSession"], "true");
  yav::json::Object use = decode(w["usage"]);
  // The five-hour window reset long ago; its old figure is kept, marked.
  EXPECT_EQ(decode(use["fiveHour"]),
            (yav::json::Object{
                {"used", "42.5"}, {"resetsAt", "\"1970-01-01T00:16:40Z\""}, {"reset", "true"}}));
  EXPECT_EQ(decode(use["sevenDay"])["reset"], "false");
  EXPECT_EQ(use["seen"], "\"2023-11-14T22:13:20Z\"");

  // The same bytes whatever the language, and the names alone for completion.
  yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, {"ls", "--json"});
  opts.env["YAV_LANG"] = "vi";
  EXPECT_EQ(yavtest::runYav(opts).out, r.out);
  RunResult names = yav({"ls", "--names"});
  EXPECT_EQ(names.status, 0);
  EXPECT_EQ(names.out, "home\nviet\nwork\n");

  claude.release("held");
  EXPECT_EQ(held->wait().status, 0);
}

// A figure far outside any calendar, as a damaged or hostile file may hold,
// is no time: JSON gives null rather than a text no reader takes, and the
// table shows no date for it.
TEST_F(Scripting, TimesOutsideTheCalendarAreNull) {
  // 1e15 seconds is over 31 million years, on either side of 1970.
  writeFile(home.at(".yavhome/usage.json"),
            "{\"uuid-work\": {\"fiveHour\": {\"used\": 42.5, \"resetsAt\": -1e15}, \"sevenDay\": "
            "{\"used\": 13, \"resetsAt\": 1e15}, \"seen\": -99999999999999}}");
  Login far{"far",
            "{\"claudeAiOauth\": {\"accessToken\": \"test-access-far\", \"refreshToken\": "
            "\"test-refresh-far\", \"refreshTokenExpiresAt\": 9000000000000000000, "
            "\"scopes\": [\"user:inference\"], \"subscriptionType\": \"max\"}}",
            "{\"accountUuid\":\"uuid-far\",\"emailAddress\":\"far@example.com\"}"};
  saveProfile(far);

  RunResult r = yav({"ls", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> profiles = elements(decode(r.out)["profiles"]);
  // In name order these are far, home, viet and work, so work is now at index 3.
  ASSERT_EQ(profiles.size(), 4u);
  EXPECT_EQ(decode(profiles[0])["name"], "\"far\"");
  EXPECT_EQ(decode(profiles[0])["loginExpires"], "null");
  yav::json::Object use = decode(decode(profiles[3])["usage"]);
  // A time that can't be shown counts as unknown, not as past: -1e15 gives reset false, where 1000
  // in the test above gives true.
  EXPECT_EQ(decode(use["fiveHour"]),
            (yav::json::Object{{"used", "42.5"}, {"resetsAt", "null"}, {"reset", "false"}}));
  EXPECT_EQ(decode(use["sevenDay"])["resetsAt"], "null");
  EXPECT_EQ(use["seen"], "null");

  r = yav({"ls"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("│ far     │ far@example.com  │ Max  │ -     "), std::string::npos) << r.out;
  // The table rounds 42.5 to 43 while JSON keeps the figure. The cell border right after 13%
  // proves that no date follows.
  EXPECT_NE(r.out.find("│ 5h 43% · week 13% │"), std::string::npos) << r.out;
}

TEST_F(Scripting, CurrentJsonAndItsLoggedOutForm) {
  RunResult r = yav({"current", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("test-"), std::string::npos);
  EXPECT_EQ(decode(r.out), (yav::json::Object{{"loggedIn", "true"},
                                              {"name", "\"home\""},
                                              {"email", "\"home@example.com\""},
                                              {"organization", "null"},
                                              {"plan", "\"Pro\""},
                                              {"loginExpires", "\"2100-01-01T00:00:00Z\""},
                                              {"session", "null"},
                                              {"cutOffSwitch", "null"}}));

  // An account without a profile has no name.
  setLive(makeLogin("stranger"));
  EXPECT_EQ(decode(yav({"current", "--json"}).out)["name"], "null");

  std::remove(credentialsPath().c_str());
  r = yav({"current", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\n  \"loggedIn\": false\n}\n");
  // The plain form still says so as an error.
  EXPECT_EQ(yav({"current"}).status, 1);

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"current", "--yaml"}, {"ls", "--json", "x"}, {"ls", "-j"}}) {
    RunResult b = yav(bad);
    EXPECT_EQ(b.status, 1) << bad[1];
    EXPECT_EQ(b.out, "");
  }
}

}  // namespace
