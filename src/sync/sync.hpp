// The rules that keep every account's newest tokens safe while logins move
// between Claude Code's files and the profiles. They come down to one: yav
// never overwrites or deletes credentials whose exact bytes exist nowhere
// else, unless it has just saved them into the profile of the account they
// belong to. So the live account's tokens are saved into its own profile
// before its files are overwritten; an account without a profile is never
// overwritten; credentials whose owner cannot be told are kept in a file of
// their own; a profile's credentials replaced by text that is not a login
// yav understands are kept beside it; and a login split by a switch that
// stopped halfway is never saved under the wrong account.
//
// Every operation that reads Claude Code's files and then writes holds
// Claude Code's own locks from the first read to the last rename, so that
// neither a token refresh nor a config save of Claude Code's can come in
// between. No lock is held while another program runs.
#pragma once

#include <functional>
#include <string>

#include "base/error.hpp"
#include "claude/login.hpp"
#include "claude/paths.hpp"
#include "lock/lock.hpp"
#include "profile/store.hpp"

namespace yav::sync {

// The logged-in account has no profile, so replacing its login would lose it.
struct LiveNotSavedError : ErrorValue {
  std::string email;
  explicit LiveNotSavedError(std::string email) : email(std::move(email)) {}
  std::string message() const override;
};

// A profile of that name holds another account.
struct NameTakenError : ErrorValue {
  std::string name;
  explicit NameTakenError(std::string name) : name(std::move(name)) {}
  std::string message() const override;
};

// The logged-in account has no id, so a profile of it could never be found
// again by its account.
struct NoAccountIdError : ErrorValue {
  std::string email;
  explicit NoAccountIdError(std::string email) : email(std::move(email)) {}
  std::string message() const override;
};

// A profile's account file does not hold one JSON value, so it cannot go
// into Claude Code's config.
struct DamagedProfileError : ErrorValue {
  std::string path;
  DamagedProfileError(std::string path, Error cause)
      : path(std::move(path)), err(std::move(cause)) {}
  std::string message() const override {
    return "the profile file " + path + " is damaged: " + err.message();
  }
  Error cause() const override { return err; }
  Error err;
};

// Claude Code's credentials file is empty: there is no login to save.
struct EmptyLiveError : ErrorValue {
  std::string path;
  std::string item;  // the Keychain item's service, where the Keychain holds them
  explicit EmptyLiveError(std::string path, std::string item = {})
      : path(std::move(path)), item(std::move(item)) {}
  std::string message() const override;
};

// A profile's credentials file is empty, so installing it would log Claude
// Code out.
struct EmptyProfileError : ErrorValue {
  std::string path;
  explicit EmptyProfileError(std::string path) : path(std::move(path)) {}
  std::string message() const override;
};

// The account's e-mail address cannot be a profile name, so the login can
// only be saved under a name the person gives.
struct NeedsNameError : ErrorValue {
  std::string email;
  explicit NeedsNameError(std::string email) : email(std::move(email)) {}
  std::string message() const override;
};

// The account is saved already, under another name.
struct AlreadySavedError : ErrorValue {
  std::string email;
  std::string name;
  AlreadySavedError(std::string email, std::string name)
      : email(std::move(email)), name(std::move(name)) {}
  std::string message() const override;
};

// The credentials name an account other than the one the config beside
// them names: the login is split, and saving it would file one account's
// tokens under the other's name.
struct SplitLoginError : ErrorValue {
  std::string credentials;
  std::string config;
  SplitLoginError(std::string credentials, std::string config)
      : credentials(std::move(credentials)), config(std::move(config)) {}
  std::string message() const override;
};

// Two configs share one credentials file (a CLAUDE_CONFIG_DIR that is the
// usual claude folder) and name different accounts, and the credentials do
// not say whose they are.
struct SharedCredentialsError : ErrorValue {
  std::string credentials;
  std::string config;
  std::string other;
  SharedCredentialsError(std::string credentials, std::string config, std::string other)
      : credentials(std::move(credentials)), config(std::move(config)), other(std::move(other)) {}
  std::string message() const override;
};

// What yav did to keep a login it could not put where it belongs, or a
// switch cut off by an earlier run that it put right; the caller tells the
// person.
struct Notice {
  enum class Kind {
    EmptyLive,           // path: Claude Code's credentials file, which was empty
    EmptyLiveItem,       // path: the service of Claude Code's Keychain item, empty
    KeptUnknown,         // path: the copy of credentials whose owner is unknown
    KeptPrevious,        // path: the copy of profile name's previous credentials
    FinishedSwitch,      // name: the profile a cut-off switch was going to
    KeptCutOff,          // name: as FinishedSwitch; path: the copy of the login
                         // Claude Code had since refreshed, owner unknown
    StrayNote,           // path: a note of a switch that names no profile of
                         // yav's, left as it is; name: what it names
    KeptInUse,           // path: the copy of tokens taken out of a folder, of
                         // profile name's account, which was in use elsewhere
                         // with other tokens; the profile was left as it was
    KeptStalePlaintext,  // path: the copy of a plaintext file left behind a
                         // Keychain login, older than it; name: that file
    KeptBehindCredman,   // the same behind a login in the Credential Manager
    StraySecurity,       // path: the `security` PATH finds first, which Claude
                         // Code runs, and which is not the one yav runs
  };
  Kind kind;
  std::string path;
  std::string name;
};

// Where the logins live, and how to wait for Claude Code's locks. The
// journal of the locks taken (see lock::Take) may only be given by a caller
// that no other process using the same journal can run beside; such a
// caller also finishes a switch that an earlier run left halfway.
struct Files {
  claude::Paths paths;
  profile::Store store{""};
  lock::Wait wait;
  std::string journal;
  std::function<void(const Notice&)> tell = [](const Notice&) {};
};

// The caller's own rules for a profile name that it did not get from an
// existing profile; none when the name may be used.
using NameCheck = std::function<Error(const std::string& name)>;

// Makes the one-time backup of Claude Code's two files.
Error backup(const Files& files);

// Keeps a plaintext credentials file that stands behind a login in the
// Credential Manager before Claude Code's own logout, which deletes it
// with the items: Claude Code no longer reads it, and its bytes may be
// held nowhere else.
Error keepBehindItems(const Files& files);

// Switches Claude Code to login, the profile target's: backs up once, saves
// the live account's newest tokens into its own profile, then writes login
// into Claude Code's files. True when target is the live account already,
// in which case Claude Code's files are left as they are.
Result<bool> switchTo(const Files& files, const std::string& target, const claude::Login& login);

// Switches the Claude Code folder of a running session (the paths of
// files are that folder's) to login, as switchTo does, through the same
// gate, but without the one-time backup, which is of the main files alone.
Result<bool> switchFolder(const Files& files, const std::string& target,
                          const claude::Login& login);

// Saves the live login under the name of its account's profile, or under
// its e-mail address when it has none; gives the name.
Result<std::string> saveLive(const Files& files, const NameCheck& check);

// Makes the live login safe to replace, as a login through Claude Code is
// about to: saved like saveLive, or kept when its owner cannot be told.
// Nothing to do when there is no login.
Error saveOutgoing(const Files& files, const NameCheck& check);

// The folder `claude auth login` writes a new login into, made empty for it,
// so that the live files stay as they are while the browser step takes its
// minutes: a Claude Code running meanwhile may refresh the outgoing
// account's tokens there. What a killed login left in it and nothing holds
// is kept first.
Result<std::string> prepareLoginFolder(const Files& files);

// Puts the login that `claude auth login` left in folder into Claude Code's
// files, as a switch would: under the locks, after saving the outgoing
// account's newest tokens again (unless it is the same account, whose new
// login replaces its old one). The new login is saved as its account's
// profile, under its e-mail address when it has none, and the folder is
// emptied. Gives the profile's name.
Result<std::string> installLogin(const Files& files, const std::string& folder,
                                 const NameCheck& check);

// Takes the login out of a folder that Claude Code no longer runs in (the
// paths of files are that folder's): saved like saveOutgoing, then its
// credentials file is removed, so that the account's newest tokens are in
// its profile alone. likely names the profile they most likely belong to,
// looked at first. A plaintext file behind a Keychain login is older than
// it, and is kept rather than saved. Nothing to do when the folder holds no
// credentials.
Error retire(const Files& files, const std::string& likely, const NameCheck& check);

// Takes the login out of such a folder as retire does, but into a kept
// copy named for profile name, never into a profile: its account is in
// use elsewhere with other tokens, whose place the profile is.
Error keepAside(const Files& files, const std::string& name);

// Saves the live login as a profile called name (its e-mail address when
// name is empty), after backing up once. Gives the name and the e-mail.
struct Added {
  std::string name;
  std::string email;
};
Result<Added> add(const Files& files, const std::string& name, const NameCheck& check);

// The file that notes a switch in progress, beside Claude Code's
// credentials, so that a run killed between the two renames is finished by
// the next one.
std::string switchRecord(const claude::Paths& paths);

// The profile a switch cut off by an earlier run was going to, "" when no
// switch is noted (or the note names no profile, which a run that holds
// yav's lock reports). Only reads; while it is not "", the account the
// config names may not be the one whose tokens are live.
std::string cutOffSwitch(const Files& files);

// Takes Claude Code's locks and gives them back, for a caller with a journal
// that only wants a cut-off switch put right.
Error finishCutOff(const Files& files);

}  // namespace yav::sync
