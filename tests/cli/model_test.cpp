// The model-based run of cli/model.hpp, with the fake claude alone: no
// account's newest tokens are ever lost, whatever the user does.
#include <gtest/gtest.h>

#include "cli/model.hpp"
#include "support/support.hpp"

namespace {

using yavtest::ModelOptions;
using yavtest::runModel;
using yavtest::Store;

TEST(ModelBased, NoTokenIsEverLost) {
#ifdef _WIN32
  // Every step starts processes under Wine, which is slow; Linux runs more.
  runModel(ModelOptions{}, {11}, 60);
#else
  runModel(ModelOptions{}, {1, 2, 20261214}, 200);
#endif
}

// With yav next among the steps: sessions move from account to account,
// the live files too, and still each account's newest tokens are in one
// place.
TEST(ModelBased, NoTokenIsEverLostAsSessionsMove) {
  ModelOptions options;
  options.rotations = true;
#ifdef _WIN32
  runModel(options, {12}, 60);
#else
  runModel(options, {1, 2, 20261214}, 200);
#endif
}

// CLAUDE_CONFIG_DIR naming the usual claude folder itself: the live
// credentials are the usual file, the config is the folder's own
// .claude.json, and every rule holds as in the usual layout.
TEST(ModelBased, NoTokenIsEverLostWithTheUsualFolderNamed) {
  ModelOptions options;
  options.rotations = true;
  options.layout.configDir = ".claude";
#ifdef _WIN32
  runModel(options, {13}, 40);
#else
  runModel(options, {3, 20270104}, 150);
#endif
}

// A CLAUDE_CONFIG_DIR written relative to the folder yav starts in, and
// `yav next` in a session run from another folder: every place is noted
// as the folder it names, and no account goes to two places.
TEST(ModelBased, NoTokenIsEverLostWithARelativeClaudeFolder) {
  ModelOptions options;
  options.rotations = true;
  options.layout.configDir = "claude-config";
  options.layout.relative = true;
#ifdef _WIN32
  runModel(options, {14}, 40);
#else
  runModel(options, {4, 20270105}, 150);
#endif
}

// The same where the Keychain holds the live and session tokens, as on
// macOS: only the test build of the Linux program can be told to.
TEST(ModelBased, NoTokenIsEverLostInTheKeychain) {
  if (yavtest::kWindows) GTEST_SKIP() << "the Keychain stand-in is a POSIX program";
  ModelOptions options;
  options.store = Store::Keychain;
  options.longLogins = true;
  options.fallback = true;
  runModel(options, {1, 20261215}, 200);
}

}  // namespace
