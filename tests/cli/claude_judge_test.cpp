// The model-based run of cli/model.hpp with the real Claude Code as the
// judge: after every step `claude auth status --json` must name the account
// that `yav current --json` names, over homes laid out in every way Claude
// Code reads: the config in ~/.claude.json or in the older
// <claude folder>/.config.json (perhaps beside a .claude.json of another
// account), CLAUDE_CONFIG_DIR set, linked files, a byte order mark.
//
// Each seed's low bits choose its home, so a seed alone replays a run:
//   YAV_JUDGE_SEEDS=<seed>[,<seed>...] YAV_JUDGE_STEPS=<n> yav_tests
//     --gtest_filter='ClaudeJudge.*'
// YAV_JUDGE_SEEDS=random draws new seeds, printed before they run.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "cli/model.hpp"
#include "support/real_claude.hpp"
#include "support/seeds.hpp"
#include "support/support.hpp"

namespace {

using yavtest::Layout;

// Bit 0: CLAUDE_CONFIG_DIR; bit 1: .config.json; bit 2: a .claude.json of
// another account beside it; bit 3: a byte order mark; bit 4: linked files.
Layout layoutOf(std::uint64_t seed) {
  Layout l;
  if (seed & 1) l.configDir = "claude-config";
  l.oldConfig = (seed & 2) != 0;
  l.decoy = l.oldConfig && (seed & 4) != 0;
  l.bom = (seed & 8) != 0;
  l.linked = (seed & 16) != 0;
  return l;
}

TEST(ClaudeJudge, ClaudeCodeAndYavNameTheSameAccount) {
  const std::string real = yavtest::realClaude();
  if (real.empty()) {
    GTEST_SKIP() << "YAV_REAL_CLAUDE is not set; set it to the claude binary that "
                    "scripts/claude-code.sh installs and prints: "
                    "YAV_REAL_CLAUDE=$(scripts/claude-code.sh) yav_tests";
  }
  yavtest::TempDir scratch;
  yavtest::ModelOptions options;
  options.rotations = true;
  options.realClaudeBin = scratch.at("bin");
  options.realClaudeProgram = yavtest::realClaudeWrapper(options.realClaudeBin);
  ASSERT_TRUE(yavtest::writeRealClaudeWrapper(real, options.realClaudeBin));

  // A `claude auth status` takes about half a second here and five under
  // Wine; a run of each kind of home stays within a few minutes.
  // Seeds 0-31 cover every home once; these are the same homes, in turn.
  std::string defaults = yavtest::kWindows
                             ? "1000003,1000018"
                             : "1000000,1000001,1000002,1000003,1000006,1000007,1000008,"
                               "1000011,1000014,1000016,1000019,1000031";
  int steps = std::stoi(yavtest::envOr("YAV_JUDGE_STEPS", yavtest::kWindows ? "7" : "25"));
  std::vector<std::uint64_t> seeds =
      yavtest::seedsFrom(yavtest::envOr("YAV_JUDGE_SEEDS", defaults), 4);
  for (std::uint64_t seed : seeds) {
    options.layout = layoutOf(seed);
    std::cout << "[ judge    ] seed " << seed << ", " << steps
              << " steps: " << options.layout.describe() << std::endl;
    runModel(options, {seed}, steps);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
