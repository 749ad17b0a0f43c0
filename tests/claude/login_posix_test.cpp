#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"
#include "claude/config_file.hpp"
#include "claude/login.hpp"
#include "lock/age.hpp"
#include "support/support.hpp"

namespace {

using namespace yav::claude;
using yavtest::TempDir;

// A config of megabytes is written from the pages it was read in, so a
// program that writes it in place while a switch runs could hand the switch
// a mixture of two texts: the switch then replaces nothing.
TEST(StageLogin, AConfigWrittenInPlaceMeanwhileReplacesNothing) {
  TempDir t;
  yavtest::makeDirs(t.at(".claude"));
  Paths paths{t.at(".claude/.credentials.json"), t.at(".claude.json")};
  std::string config = "{\n  \"big\": \"" + std::string(2 << 20, 'x') +
                       "\",\n  \"oauthAccount\": {\n    \"accountUuid\": \"old\"\n  }\n}\n";
  yavtest::writeFile(paths.credentials, "old creds");
  yavtest::writeFile(paths.config, config);
  // Written long ago, so that the write below shows even within one tick.
  yavtest::backdate(paths.config, 3600);
  auto [read, err] = loadConfig(paths.config);
  ASSERT_FALSE(err) << err.message();

  // Same length, so only the file's times tell.
  yavtest::writeInPlace(paths.config, 12, "yyyy");
  config.replace(12, 4, "yyyy");

  auto [staged, serr] = stageLogin(paths, {"new creds", "{\"accountUuid\": \"new\"}"}, &read);
  ASSERT_NE(yav::asKind<ConfigChangedError>(serr), nullptr) << serr.message();
  EXPECT_EQ(yavtest::readFile(paths.credentials), "old creds");
  EXPECT_TRUE(yavtest::readFile(paths.config) == config);
  EXPECT_FALSE(yavtest::fileExists(paths.credentials + ".yav.tmp"));
  EXPECT_FALSE(yavtest::fileExists(paths.config + ".yav.tmp"));
}

}  // namespace
