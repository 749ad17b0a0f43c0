// The folder of saved profiles.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "claude/session.hpp"

namespace yav::profile {

struct NotFoundError : ErrorValue {
  std::string Name;
  explicit NotFoundError(std::string name) : Name(std::move(name)) {}
  std::string message() const override;
};

struct InvalidNameError : ErrorValue {
  std::string Name;
  explicit InvalidNameError(std::string name) : Name(std::move(name)) {}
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

class Store {
 public:
  explicit Store(std::string root) : root_(std::move(root)) {}
  const std::string& Root() const { return root_; }

  Result<std::vector<Profile>> List() const;
  Result<claude::Session> Load(const std::string& name) const;
  Error Save(const std::string& name, const claude::Session& login) const;
  Error Remove(const std::string& name) const;
  // The name of the first listed profile with that account id; "" when none.
  struct Found {
    std::string name;
    bool found = false;
  };
  Found FindByUUID(const std::string& id) const;
  Result<std::string> Resolve(const std::string& input) const;
  Error BackupOnce(const std::string& credentialsPath, const std::string& claudeConfigPath) const;

  std::string profilesDir() const;
  std::string profileDir(const std::string& name) const;

 private:
  Error tightenAll(std::initializer_list<std::string> dirs) const;

  std::string root_;
};

Store NewStore(std::string root);
// The store in <home>/.yavhome.
Result<Store> DefaultStore();

}  // namespace yav::profile
