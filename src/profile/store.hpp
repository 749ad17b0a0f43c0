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
  std::string Name;
  explicit NotFoundError(std::string name) : Name(std::move(name)) {}
  std::string message() const override;
};

struct InvalidNameError : ErrorValue {
  std::string Name;
  bool Device = false;  // a name Windows keeps for a device, such as nul
  explicit InvalidNameError(std::string name, bool device = false)
      : Name(std::move(name)), Device(device) {}
  std::string message() const override;
};

struct AmbiguousNameError : ErrorValue {
  std::string Input;
  std::vector<std::string> Matches;
  AmbiguousNameError(std::string input, std::vector<std::string> matches)
      : Input(std::move(input)), Matches(std::move(matches)) {}
  std::string message() const override;
};

struct Profile {
  std::string Name;
  claude::Account Account;
  claude::Token Token;
};

Error ValidateName(const std::string& name);
// Whether Windows keeps name for a device in every folder (con, nul, com1,
// ...), whatever the letter case and whatever follows a dot. No new profile
// gets such a name on any build, so that profiles stay portable; one made
// before is still used.
bool IsDeviceName(std::string_view name);

class Store {
 public:
  explicit Store(std::string root) : root_(std::move(root)) {}
  const std::string& Root() const { return root_; }

  Result<std::vector<Profile>> List() const;
  Result<claude::Login> Load(const std::string& name) const;
  Error Save(const std::string& name, const claude::Login& login) const;
  Error Remove(const std::string& name) const;
  // The name of the first listed profile with that account id; "" when none.
  struct Found {
    std::string name;
    bool found = false;
  };
  Result<Found> FindByUUID(const std::string& id) const;
  // Whether a profile, or a copy kept by Keep or KeepPrevious, holds exactly
  // these credentials.
  Result<bool> Holds(const std::string& credentials) const;
  // Keeps credentials whose owner cannot be told in a file of their own in
  // the kept folder; gives its path.
  Result<std::string> Keep(const std::string& credentials) const;
  // Keeps the profile's credentials in a file of their own beside them,
  // before they are replaced by replacement, text that is not a login yav
  // understands; gives its path, or "" when there was nothing to keep.
  Result<std::string> KeepPrevious(const std::string& name, const std::string& replacement) const;
  // Keeps a copy of Claude Code's settings file before yav changes it; gives
  // its path.
  Result<std::string> KeepSettings(const std::string& text) const;
  Result<std::string> Resolve(const std::string& input) const;
  // Copies Claude Code's login, once, before yav first changes it.
  Error BackupOnce(const claude::Paths& claude) const;

  std::string profilesDir() const;
  std::string keptDir() const;
  std::string profileDir(const std::string& name) const;

 private:
  Error tightenAll(std::initializer_list<std::string> dirs) const;
  Result<std::string> keepIn(const std::string& dir, const std::string& stem,
                             const std::string& credentials) const;

  std::string root_;
};

Store NewStore(std::string root);
// The store in <home>/.yavhome.
Result<Store> DefaultStore();

}  // namespace yav::profile
