// The folder of saved profiles.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "claude/login.hpp"

namespace yav::profile {

struct NotFoundError : ErrorValue {
  std::string name;
  explicit NotFoundError(std::string name) : name(std::move(name)) {}
  std::string message() const override;
};

struct InvalidNameError : ErrorValue {
  // Why a name no new profile may have is refused, beyond the characters
  // and length every name keeps to.
  enum class Why {
    Rules,
    Device,       // Windows keeps it for a device, such as nul
    OwnFile,      // it reaches a file of yav's own beside the profiles
    TrailingDot,  // Windows reads it without its final dot
  };
  std::string name;
  Why why = Why::Rules;
  explicit InvalidNameError(std::string name, Why why = Why::Rules)
      : name(std::move(name)), why(why) {}
  std::string message() const override;
};

struct AmbiguousNameError : ErrorValue {
  std::string input;
  std::vector<std::string> matches;
  AmbiguousNameError(std::string input, std::vector<std::string> matches)
      : input(std::move(input)), matches(std::move(matches)) {}
  std::string message() const override;
};

struct Profile {
  std::string name;
  claude::Account account;
  claude::Token token;
  // Its credentials file is empty: no switch or session can use it.
  bool empty = false;
};

Error validateName(const std::string& name);
// Whether Windows keeps name for a device in every folder (con, nul, com1,
// ...), whatever the letter case and whatever follows a dot. No new profile
// gets such a name on any build, so that profiles stay portable; one made
// before is still used.
bool isDeviceName(std::string_view name);
// Why no new profile may get name, on any build, though it keeps to the
// rules validateName checks: Rules when nothing is wrong with it. Windows
// and macOS read a name in any letter case, and Windows drops dots at its
// end, so a name that differs from a file yav keeps beside the profile and
// session folders (sessions/.yav-live.lock of earlier versions, and any
// .yav- file to come) only there would name that file. A profile made
// before with such a name is still used and removed as any other.
InvalidNameError::Why unportableName(std::string_view name);

class Store {
 public:
  explicit Store(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }

  Result<std::vector<Profile>> list() const;
  // The names of the profiles list gives, in its order, without reading
  // their files: a folder is a profile while both its files are there.
  Result<std::vector<std::string>> names() const;
  Result<claude::Login> load(const std::string& name) const;
  Error save(const std::string& name, const claude::Login& login) const;
  Error remove(const std::string& name) const;
  // The name of the first listed profile of that account (Account::id);
  // "" when none.
  struct Found {
    std::string name;
    bool found = false;
  };
  Result<Found> findByAccount(const std::string& id) const;
  Result<Found> findByAccount(const claude::Account& account) const {
    return findByAccount(account.id());
  }
  // Whether a profile, or a copy kept by Keep or keepPrevious, holds exactly
  // these credentials.
  Result<bool> holds(const std::string& credentials) const;
  // Keeps credentials whose owner cannot be told in a file of their own in
  // the kept folder; gives its path.
  Result<std::string> keep(const std::string& credentials) const;
  // Keeps credentials of profile name's account that may not go into the
  // profile in a file of their own in the kept folder, whose name names
  // the profile; gives its path.
  Result<std::string> keepFor(const std::string& name, const std::string& credentials) const;
  // Keeps the profile's credentials in a file of their own beside them,
  // before they are replaced by replacement, text that is not a login yav
  // understands; gives its path, or "" when there was nothing to keep.
  Result<std::string> keepPrevious(const std::string& name, const std::string& replacement) const;
  // Keeps a copy of Claude Code's settings file before yav changes it; gives
  // its path.
  Result<std::string> keepSettings(const std::string& text) const;
  Result<std::string> resolve(const std::string& input) const;
  // Copies Claude Code's login, once, before yav first changes it.
  Error backupOnce(const claude::Paths& claude) const;

  std::string profilesDir() const;
  std::string keptDir() const;
  std::string profileDir(const std::string& name) const;

 private:
  // The folders in profiles, sorted, whether they hold a profile or not.
  Result<std::vector<std::string>> folders() const;
  Error tightenAll(std::initializer_list<std::string> dirs) const;
  Result<std::string> keepIn(const std::string& dir, const std::string& stem,
                             const std::string& credentials) const;

  std::string root_;
};

Store newStore(std::string root);
// The store in <home>/.yavhome.
Result<Store> defaultStore();

}  // namespace yav::profile
