// Write failures injected into the commands that write: each gives one clear
// error line and exit status 1, and nothing that was good before is lost. The
// failures are made with folders standing where files must go, which stops
// root as well as any other user.
#include <gtest/gtest.h>

#include "support/fake_claude.hpp"
#include "support/files.hpp"
#include "support/support.hpp"

namespace {

std::string credentials(const std::string& who) {
  return "{\"claudeAiOauth\":{\"accessToken\":\"test-access-" + who +
         "\",\"subscriptionType\":\"pro\"}}";
}
std::string account(const std::string& who) {
  return "{\"accountUuid\":\"uuid-" + who + "\",\"emailAddress\":\"" + who + "@example.com\"}";
}

class WriteFailure : public ::testing::Test {
 protected:
  yavtest::TempDir home;
  yavtest::FakeClaude claude{home};
  std::string liveCreds, liveConfig;

  std::string creds() const { return home.at(".claude/.credentials.json"); }
  std::string config() const { return home.at(".claude.json"); }
  std::string profile(const std::string& who) const { return home.at(".yavhome/profiles/" + who); }

  void SetUp() override {
    yavtest::makeDirs(home.at(".claude"));
    for (std::string who : {"home", "work"}) {
      yavtest::makeDirs(profile(who));
      yavtest::writeFile(profile(who) + "/credentials.json", credentials(who));
      yavtest::writeFile(profile(who) + "/account.json", account(who));
    }
    liveCreds = credentials("home-refreshed");
    liveConfig = "{\"theme\": \"dark\", \"oauthAccount\": " + account("home") + "}";
    yavtest::writeFile(creds(), liveCreds);
    yavtest::writeFile(config(), liveConfig);
  }

  yavtest::RunResult yav(const std::vector<std::string>& args, const std::string& input = "") {
    return yavtest::runYavAt(home.path(), claude, args, input);
  }

  static void expectOneErrorLine(const yavtest::RunResult& r) {
    EXPECT_EQ(r.status, 1);
    ASSERT_GT(r.err.size(), 6u);
    EXPECT_EQ(r.err.rfind("yav: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
};

TEST_F(WriteFailure, SwitchWhoseCredentialsCannotBeWrittenChangesNoLogin) {
  yavtest::makeDirs(creds() + ".yav.tmp");
  yavtest::RunResult r = yav({"work"});
  expectOneErrorLine(r);
  // The line names what the person must move.
  EXPECT_EQ(r.err, "yav: A folder is in the way at " + creds() +
                       ".yav.tmp; move or delete it and try again\n");
  EXPECT_EQ(yavtest::readFile(creds()), liveCreds);
  EXPECT_EQ(yavtest::readFile(config()), liveConfig);
  // The refreshed tokens of the account being left were saved first.
  EXPECT_EQ(yavtest::readFile(profile("home") + "/credentials.json"), liveCreds);
  EXPECT_EQ(yavtest::readFile(profile("work") + "/credentials.json"), credentials("work"));
}

TEST_F(WriteFailure, SwitchWhoseConfigCannotBeWrittenLosesNoTokens) {
  yavtest::makeDirs(config() + ".yav.tmp");
  yavtest::RunResult r = yav({"work"});
  expectOneErrorLine(r);
  EXPECT_EQ(yavtest::readFile(config()), liveConfig);
  EXPECT_EQ(yavtest::readFile(profile("home") + "/credentials.json"), liveCreds);
  EXPECT_EQ(yavtest::readFile(profile("work") + "/credentials.json"), credentials("work"));

  // Once the obstacle is gone, switching again puts both files right and
  // neither profile takes the other's tokens.
  yavtest::removeAll(config() + ".yav.tmp");
  r = yav({"work"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(yavtest::readFile(creds()), credentials("work"));
  EXPECT_EQ(yavtest::readFile(profile("home") + "/credentials.json"), liveCreds);
  EXPECT_EQ(yavtest::readFile(profile("work") + "/credentials.json"), credentials("work"));
}

TEST_F(WriteFailure, DataFolderThatIsAFile) {
  yavtest::removeAll(home.at(".yavhome"));
  yavtest::writeFile(home.at(".yavhome"), "not a folder");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"add"}, {"login"}, {"lang", "vi"}}) {
    SCOPED_TRACE(args[0]);
    yavtest::RunResult r = yav(args);
    expectOneErrorLine(r);
    EXPECT_EQ(claude.calls(), "");
  }
  EXPECT_EQ(yavtest::readFile(home.at(".yavhome")), "not a folder");
  EXPECT_EQ(yavtest::readFile(creds()), liveCreds);
  EXPECT_EQ(yavtest::readFile(config()), liveConfig);
}

TEST_F(WriteFailure, ProfileThatCannotBeSavedStopsTheLogin) {
  // The live account is saved under its e-mail before claude runs.
  yavtest::writeFile(creds(), credentials("stranger"));
  yavtest::writeFile(config(), "{\"oauthAccount\": " + account("stranger") + "}");
  yavtest::makeDirs(profile("stranger@example.com") + "/credentials.json.yav.tmp");
  yavtest::RunResult r = yav({"login"});
  expectOneErrorLine(r);
  EXPECT_EQ(claude.calls(), "");
  EXPECT_EQ(yavtest::readFile(creds()), credentials("stranger"));
}

TEST_F(WriteFailure, SettingsThatCannotBeWrittenKeepTheirContent) {
  const std::string settings = home.at(".yavhome/config.json");
  yavtest::writeFile(settings, "{\n  \"language\": \"en\"\n}\n");
  yavtest::makeDirs(settings + ".yav.tmp");
  yavtest::RunResult r = yav({"lang", "vi"});
  expectOneErrorLine(r);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(yavtest::readFile(settings), "{\n  \"language\": \"en\"\n}\n");
}

}  // namespace
