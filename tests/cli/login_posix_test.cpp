// Ctrl+C while `claude auth login` runs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/fake_claude.hpp"
#include "support/support.hpp"

namespace {

// A claude that is interrupted as the person presses Ctrl+C, yet goes on,
// leaves a login behind and ends with status 0, as claude.cmd can.
const char kStubborn[] = R"SH(#!/bin/sh
trap '' INT TERM
kill -INT $PPID
sleep 0.3
printf '%s' '{"claudeAiOauth":{"refreshToken":"test-refresh-new"}}' > "$HOME/.claude/.credentials.json"
printf '%s' '{"oauthAccount":{"accountUuid":"uuid-new","emailAddress":"new@example.com"}}' > "$HOME/.claude.json"
exit 0
)SH";

TEST(LoginInterrupted, CtrlCCancelsTheLoginAndSavesNothingNew) {
  yavtest::TempDir home;
  yavtest::makeDirs(home.at(".claude"));
  const std::string creds = "{\"claudeAiOauth\":{\"refreshToken\":\"test-refresh-old\"}}";
  yavtest::writeFile(home.at(".claude/.credentials.json"), creds);
  yavtest::writeFile(home.at(".claude.json"),
                     "{\"oauthAccount\":{\"accountUuid\":\"uuid-old\",\"emailAddress\":\"old@"
                     "example.com\"}}");
  const std::string bin = home.at("bin");
  yavtest::writeFile(bin + "/claude", kStubborn);
  ::chmod((bin + "/claude").c_str(), 0755);

  yavtest::RunOptions opts;
  opts.args = {"login"};
  opts.env = yavtest::homeEnv(home.path());
  opts.env["PATH"] = yavtest::pathWith(bin);
  opts.env["YAV_LANG"] = "en";
  yavtest::RunResult r = yavtest::runYav(opts);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "yav: Login canceled; nothing new was saved\n");
  // The account that was live before is saved; the one claude left is not.
  EXPECT_EQ(yavtest::readFile(home.at(".yavhome/profiles/old@example.com/credentials.json")),
            creds);
  EXPECT_FALSE(yavtest::fileExists(home.at(".yavhome/profiles/new@example.com")));
}

}  // namespace
