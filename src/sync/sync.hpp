// The rules that keep every account's newest tokens safe while logins move
// between Claude Code's files and the profiles: the live account's tokens
// are saved into its own profile before its files are overwritten, an
// account without a profile is never overwritten, and a login split by a
// switch that stopped halfway is never saved under the wrong account.
//
// Every operation that reads Claude Code's files and then writes holds
// Claude Code's own locks from the first read to the last rename, so that
// neither a token refresh nor a config save of Claude Code's can come in
// between. No lock is held while another program runs.
#pragma once

#include <functional>
#include <string>

#include "base/error.hpp"
#include "claude/paths.hpp"
#include "claude/session.hpp"
#include "lock/lock.hpp"
#include "profile/store.hpp"

namespace yav::sync {

// The logged-in account has no profile, so replacing its login would lose it.
struct LiveNotSavedError : ErrorValue {
  std::string Email;
  explicit LiveNotSavedError(std::string email) : Email(std::move(email)) {}
  std::string message() const override;
};

// A profile of that name holds another account.
struct NameTakenError : ErrorValue {
  std::string Name;
  explicit NameTakenError(std::string name) : Name(std::move(name)) {}
  std::string message() const override;
};

// The logged-in account has no id, so a profile of it could never be found
// again by its account.
struct NoAccountIdError : ErrorValue {
  std::string Email;
  explicit NoAccountIdError(std::string email) : Email(std::move(email)) {}
  std::string message() const override;
};

// A profile's account file does not hold one JSON value, so it cannot go
// into Claude Code's config.
struct DamagedProfileError : ErrorValue {
  std::string Path;
  DamagedProfileError(std::string path, Error cause)
      : Path(std::move(path)), Err(std::move(cause)) {}
  std::string message() const override {
    return "the profile file " + Path + " is damaged: " + Err.message();
  }
  Error cause() const override { return Err; }
  Error Err;
};

// The account is saved already, under another name.
struct AlreadySavedError : ErrorValue {
  std::string Email;
  std::string Name;
  AlreadySavedError(std::string email, std::string name)
      : Email(std::move(email)), Name(std::move(name)) {}
  std::string message() const override;
};

// Where the logins live, and how to wait for Claude Code's locks. The
// journal of the locks taken (see lock::Take) may only be given by a caller
// that no other process using the same journal can run beside.
struct Files {
  claude::Paths paths;
  profile::Store store{""};
  lock::Wait wait;
  std::string journal;
};

// The caller's own rules for a profile name that it did not get from an
// existing profile; none when the name may be used.
using NameCheck = std::function<Error(const std::string& name)>;

// Makes the one-time backup of Claude Code's two files.
Error Backup(const Files& files);

// Switches Claude Code to login, the profile target's: backs up once, saves
// the live account's newest tokens into its own profile, then writes login
// into Claude Code's files. True when target is the live account already,
// in which case Claude Code's files are left as they are.
Result<bool> Switch(const Files& files, const std::string& target, const claude::Session& login);

// Saves the live login under the name of its account's profile, or under
// its e-mail address when it has none; gives the name.
Result<std::string> SaveLive(const Files& files, const NameCheck& check);

// Saves the live login as a profile called name (its e-mail address when
// name is empty), after backing up once. Gives the name and the e-mail.
struct Added {
  std::string name;
  std::string email;
};
Result<Added> Add(const Files& files, const std::string& name, const NameCheck& check);

// The pieces, for callers that already hold the locks.

// Saves the live account's newest tokens into its own profile; true when
// that profile is target.
Result<bool> SaveBack(const Files& files, const std::string& target);

// Whether the live credentials are another profile's: a switch that stopped
// between its two writes leaves one account's tokens beside another's name.
bool TornLogin(const profile::Store& store, const claude::Session& live, const std::string& uuid);

}  // namespace yav::sync
