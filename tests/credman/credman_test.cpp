#include "credman/credman.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "claude/paths.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::credman {
namespace {

// The sizes are those Claude Code was seen to cut at: a login of 2,400
// bytes is one item; one of 2,401 is two chunks of 2,400 and 804 base64
// characters, and the manifest {"n":2,"l":3204}.
TEST(SplitLogin, CutsWhereClaudeCodeDoesAndJoinsBack) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> chunks;
    std::string manifest;
  };
  const Case cases[] = {
      {0, {}, ""},
      {2400, {}, ""},
      {2401, {2400, 804}, R"({"n":2,"l":3204})"},
      {6358, {2400, 2400, 2400, 1280}, R"({"n":4,"l":8480})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string login = "{\"claudeAiOauth\":{}}";
    // Every byte value, so that the base64 round trip is tried on all.
    for (std::size_t i = 0; login.size() < c.size; ++i) login += static_cast<char>(i * 7 % 256);
    login.resize(c.size);
    const Split split = splitLogin(login);
    if (c.chunks.empty()) {
      ASSERT_TRUE(split.single);
      EXPECT_EQ(*split.single, login);
      EXPECT_TRUE(split.chunks.empty());
      continue;
    }
    ASSERT_FALSE(split.single);
    std::vector<std::size_t> sizes;
    for (const std::string& chunk : split.chunks) sizes.push_back(chunk.size());
    EXPECT_EQ(sizes, c.chunks);
    EXPECT_EQ(split.manifest, c.manifest);
    std::optional<Manifest> m = parseManifest(split.manifest);
    ASSERT_TRUE(m);
    EXPECT_EQ(joinChunks(*m, split.chunks), login);
  }
}

TEST(JoinChunks, RefusesChunksThatDoNotMakeUpTheirManifest) {
  const Split split = splitLogin(std::string(5000, 'x'));
  ASSERT_EQ(split.chunks.size(), 3u);
  const Manifest m = *parseManifest(split.manifest);
  std::vector<std::string> missing = {split.chunks[0], split.chunks[1]};
  std::vector<std::string> cut = split.chunks;
  cut[2].pop_back();
  std::vector<std::string> notBase64 = split.chunks;
  notBase64[1][5] = '!';
  for (const auto& chunks : {missing, cut, notBase64}) {
    EXPECT_FALSE(joinChunks(m, chunks));
  }
  EXPECT_FALSE(joinChunks({3, m.length + 4}, split.chunks));
}

TEST(ParseManifest, TakesOnlyWholeCounts) {
  EXPECT_EQ(parseManifest(R"({"n":4,"l":8480})")->count, 4u);
  EXPECT_EQ(parseManifest(R"({"l":8480,"n":4})")->length, 8480u);
  for (const char* bad : {"", "{}", R"({"n":4})", R"({"n":"4","l":8480})", R"({"n":-1,"l":0})",
                          R"({"n":1.5,"l":2})", "[4,8480]"}) {
    EXPECT_FALSE(parseManifest(bad)) << bad;
  }
}

TEST(CredmanItems, ChunksAndManifestAreNamedAsClaudeCodeNamesThem) {
  const Item login = claude::credmanItem(claude::keychainService(""), "claude-code-user");
  EXPECT_EQ(login.target, "Claude Code-credentials/claude-code-user");
  EXPECT_EQ(login.user, "claude-code-user");
  EXPECT_EQ(chunkItem(login, 3).target, "Claude Code-credentials/claude-code-user#3");
  EXPECT_EQ(chunkItem(login, 3).user, "claude-code-user#3");
  EXPECT_EQ(manifestItem(login).target, "Claude Code-credentials/claude-code-user#m");
  EXPECT_EQ(manifestItem(login).user, "claude-code-user#m");
  // Seen with CLAUDE_CONFIG_DIR=Z:\tmp\cm\cfgA: the folder's text, hashed as
  // on a Mac.
  EXPECT_EQ(
      claude::credmanItem(claude::keychainService("Z:\\tmp\\cm\\cfgA"), "claude-code-user").target,
      "Claude Code-credentials-706cc457/claude-code-user");
}

// Claude Code reads the items only with its storage switched on, by the
// variable or by the feature it keeps in its config.
TEST(CredmanOn, FollowsTheVariableAndTheCachedFeature) {
  yavtest::TempDir dir;
  struct Case {
    std::optional<std::string> variable;
    std::string config;
    bool on;
  };
  const Case cases[] = {
      {std::nullopt, "", false},
      {"1", "", true},
      {"true", "{}", true},
      {"0", "{}", false},
      {"", R"({"cachedGrowthBookFeatures":{"tengu_windows_credman":true}})", true},
      {std::nullopt, R"({"cachedGrowthBookFeatures":{"tengu_windows_credman":false}})", false},
      {std::nullopt, R"({"cachedGrowthBookFeatures":{"other":true}})", false},
      {std::nullopt, R"({"tengu_windows_credman":true})", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable.value_or("(unset)") + " " + c.config);
    // A config of its own each time: what a config says is taken once a run.
    const std::string config = dir.at("claude" + std::to_string(++n) + ".json");
    yavtest::ScopedEnv forced("CLAUDE_CODE_FORCE_WINDOWS_CREDMAN", c.variable);
    yavtest::writeFile(config, c.config);
    EXPECT_EQ(claude::credmanOn(config), c.on);
  }
}

}  // namespace
}  // namespace yav::credman
