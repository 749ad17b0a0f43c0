// The stand-in `security` program's Keychain, as the tests see it: items
// to set and read directly, the record of how the program was called, the
// modes that make it answer as a Keychain in trouble does, and Claude Code's
// own storage on it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/claude_storage.hpp"
#include "support/support.hpp"

namespace yavtest {

class StandinKeychain {
 public:
  // The Keychain's files in <scratch>/keychain; the program linked into
  // binDir as `security`.
  StandinKeychain(const TempDir& scratch, const std::string& binDir);

  static constexpr std::size_t kMaxLine = 4096;
  static std::string itemPath(const std::string& root, const std::string& service,
                              const std::string& account) {
    return KeychainItems::itemPath(root, service, account);
  }

  void set(const std::string& service, const std::string& account, const std::string& secret);
  std::optional<std::string> get(const std::string& service, const std::string& account) const;
  // The service names of every item.
  std::map<std::string, std::string> items() const;
  // The argument lists of the runs, one line each.
  std::string calls() const;
  // Everything the runs of -i read on standard input.
  std::string input() const;
  void failWith(int status, const std::string& message);
  void dropAdds();
  void clearRecord();
  // Every command on an item that exists fails with status 36, as one
  // does while the Keychain is locked; finding a missing item still gives 44.
  void lock();
  void unlock();
  // Every add fails (status 25), as when the Keychain will not take an item
  // at all, and stores nothing; with services named, only adds to those.
  void refuseWrites(const std::vector<std::string>& services = {});
  // The next n adds go in, and every one after fails as refused.
  void refuseWritesAfter(int n);
  void acceptWrites();
  // Every run of the stand-in program for verb ("" for any) waits, as for
  // an answer to a Keychain prompt, until unblock().
  void block(const std::string& verb = "");
  void unblock();
  // Claude Code's switch for splitting a login too long for one line.
  void claudeOverflows(bool on);

  // Claude Code's storage, as a claude run with env would do it.
  KeychainItems store() const { return KeychainItems(dir_); }
  ClaudeWriteResult writeAsClaude(const Environment& env, const std::string& credentials);
  ClaudeLogin readAsClaude(const Environment& env) const;
  std::string deleteAsClaude(const Environment& env);

  // YAV_TEST_KEYCHAIN and the folder the program needs.
  std::map<std::string, std::string> env() const;

 private:
  std::string dir_;
};

}  // namespace yavtest
