// A stand-in for Claude Code's `claude` program: it records its arguments,
// on `auth login` puts a prepared login into Claude Code's files, on
// `auth logout` removes the credentials file, and can fail with a chosen
// exit status instead. With YAV_TEST_KEYCHAIN=1 its tokens go into and out
// of the stand-in Keychain as Claude Code's own storage does it (see
// claude_storage.hpp).
#pragma once

#include <map>
#include <string>

#include "support/support.hpp"

namespace yavtest {

class FakeClaude {
 public:
  // Installs the program in <scratch>/fakebin and its control files in
  // <scratch>/fakeclaude.
  explicit FakeClaude(const TempDir& scratch);

  // What `auth login` writes into Claude Code's two files (those of
  // $CLAUDE_CONFIG_DIR where it is set).
  void loginGives(const std::string& credentials, const std::string& config);
  // What another Claude Code, running on the usual files, writes into the
  // usual credentials file while `auth login` waits for the browser: a
  // token refresh of the account being left.
  void refreshDuringLogin(const std::string& credentials);
  // Makes every run exit at once with this status, changing nothing.
  void failWith(int status);
  // The recorded argument lists, one line per run ("" when never run).
  std::string calls() const;

  // Besides `auth`, the program takes a list of verbs, done in order in
  // Claude Code's folder ($CLAUDE_CONFIG_DIR, else the home's .claude):
  // `refresh <tag>` writes the credentials refreshGives gave for tag, as a
  // token refresh does; `wait <tag>` notes that it started and waits for
  // release(tag); `next` runs `yav next` as a person types it in Claude
  // Code, and keeps what it printed for nextSaid(); `exit <n>` ends with
  // status n.
  void refreshGives(const std::string& tag, const std::string& credentials);
  // Waits up to ten seconds for `wait <tag>` to start; false when it did not.
  bool started(const std::string& tag) const;
  void release(const std::string& tag);
  // Waits up to ten seconds for the program that waited for tag to end,
  // whether or not anything of it holds a pipe of the test's; POSIX only.
  bool ended(const std::string& tag) const;
  // What the last `next` verb's yav next printed, errors included.
  std::string nextSaid() const;
  // The CLAUDE_CONFIG_DIR each run saw, one per line ("" when unset).
  std::vector<std::string> configDirs() const;

  const std::string& binDir() const { return binDir_; }
  // The environment variables the program needs, for RunOptions::env.
  std::map<std::string, std::string> env() const;

 private:
  std::string binDir_;
  std::string controlDir_;
};

// A PATH value that holds dir first and then the system's own folders.
std::string pathWith(const std::string& dir);

// The variables that make a scratch folder the user's home.
std::map<std::string, std::string> homeEnv(const std::string& home);

// How runYavAt runs yav: home as the user's home folder, the fake claude
// first on PATH, English texts and dates in UTC.
RunOptions yavOptions(const std::string& home, const FakeClaude& claude,
                      const std::vector<std::string>& args, const std::string& input = "");

// Runs yav with yavOptions.
RunResult runYavAt(const std::string& home, const FakeClaude& claude,
                   const std::vector<std::string>& args, const std::string& input = "");

}  // namespace yavtest
