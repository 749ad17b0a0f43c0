// A randomized run of the real binary against a small model of the truth:
// whatever the user does, and however often Claude Code refreshes its
// tokens, no account's newest tokens are ever lost.
//
// Each step runs one command (or does what Claude Code or the person does
// to the files), predicts its exit status and its effect on the files from
// the model, and then checks the files on disk against the model and
// against the invariant itself. With the real Claude Code at hand, it also
// asks Claude Code after every step which account it is logged in with, and
// yav must name the same one. A failure prints the seed and the step, so
// that the run can be repeated exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yavtest {

// Where the live and session tokens are: files, or items of the Keychain
// (the stand-in `security` of the test build).
enum class Store { Files, Keychain };

// Where Claude Code's files are in the scratch home.
struct Layout {
  // CLAUDE_CONFIG_DIR, as a folder of the home; "" when the variable is not
  // set.
  std::string configDir;
  // The config is <claude folder>/.config.json, the older location, which
  // Claude Code uses whenever it exists.
  bool oldConfig = false;
  // With oldConfig: a .claude.json is there too, naming another account.
  bool decoy = false;
  // The config starts with a UTF-8 byte order mark.
  bool bom = false;
  // The credentials and the config are links to files in another folder.
  bool linked = false;
  // With configDir: the variable is written relative to the home, where
  // every command starts, and `yav next` in a session runs from elsewhere,
  // as after a cd in `yav shell`.
  bool relative = false;

  std::string describe() const;
};

struct ModelOptions {
  Store store = Store::Files;
  // With the Keychain: logins too long for one item, which Claude Code
  // splits over two, and a Keychain that now and then refuses Claude Code's
  // writes, which then go to its plaintext file.
  bool longLogins = false;
  bool fallback = false;
  Layout layout;
  // yav next now and then, on the live files and inside sessions.
  bool rotations = false;
  // The real Claude Code, cut off from the network: the folder that holds
  // it as `claude`, and the program to start. When set, it judges every
  // step, `yav logout` runs it, and it logs out on its own now and then.
  std::string realClaudeBin;
  std::string realClaudeProgram;
};

// Runs steps steps from each seed; the first failure names the seed, the
// step and what was done, and ends the run.
void runModel(const ModelOptions& options, const std::vector<std::uint64_t>& seeds, int steps);

}  // namespace yavtest
