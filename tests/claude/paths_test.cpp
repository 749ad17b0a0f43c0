#include "claude/paths.hpp"

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "support/scoped_env.hpp"

namespace yav::claude {
namespace {

using yavtest::ScopedEnv;

TEST(DefaultPaths, ConfigDirHoldsBothFilesAndIsCleaned) {
  ScopedEnv home(yavtest::homeVariable(), "/nowhere/home");
  ScopedEnv dir("CLAUDE_CONFIG_DIR", "/srv/claude//cfg/./sub/../");
  auto [paths, err] = defaultPaths();
  ASSERT_FALSE(err) << err.message();
  std::string clean = fs::clean("/srv/claude/cfg");
  EXPECT_EQ(paths.credentials, clean + fs::separator() + ".credentials.json");
  EXPECT_EQ(paths.config, clean + fs::separator() + ".claude.json");
}

TEST(DefaultPaths, HomeKeepsConfigBesideTheFolder) {
  ScopedEnv home(yavtest::homeVariable(), "/users/ann");
  ScopedEnv dir("CLAUDE_CONFIG_DIR", std::nullopt);
  auto [paths, err] = defaultPaths();
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(paths.credentials, fs::join({"/users/ann", ".claude", ".credentials.json"}));
  EXPECT_EQ(paths.config, fs::join({"/users/ann", ".claude.json"}));
}

TEST(DefaultPaths, NoHomeIsAnErrorUnlessConfigDirIsSet) {
  ScopedEnv home(yavtest::homeVariable(), std::nullopt);
  {
    ScopedEnv dir("CLAUDE_CONFIG_DIR", std::nullopt);
    auto [paths, err] = defaultPaths();
    ASSERT_TRUE(err);
    EXPECT_NE(err.message().find("is not defined"), std::string::npos) << err.message();
  }
  ScopedEnv dir("CLAUDE_CONFIG_DIR", "/cfg");
  auto [paths, err] = defaultPaths();
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(paths.config, fs::join({"/cfg", ".claude.json"}));
}

}  // namespace
}  // namespace yav::claude
