// Sessions: Claude Code run in one terminal as a saved account, beside the
// account the rest of the computer uses.
//
// Each profile has one session folder in yav's data folder, which a session
// hands to Claude Code as its CLAUDE_CONFIG_DIR. While a session runs, the
// folder holds the account's newest tokens, and nowhere else may refresh
// them; when its last process ends, they go back into the profile and leave
// the folder, which keeps the rest (history, projects) for next time.
//
// A running session is known by operating-system locks on two files in its
// folder, held shared by each yav process that runs Claude Code there and
// handed to the program it runs, which hands them on to its own children:
// the session lasts while any of them runs, even when its yav was killed,
// and a process that dies leaves no false trace. Everything that starts,
// joins or ends a session, or looks at an idle one, does so under yav's own
// run lock, so none of them can come in between another's look at the lock
// and its change. A look from outside the run lock (ls, the status line)
// tries the other file alone instead, so that it never keeps a session
// from starting, and only another look ever finds it held alone.
//
// Claude Code run as the live account through yav holds a pair of such
// files of its own, in yav's data folder: while it runs, the live files are
// in use like a session's folder.
#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"
#include "claude/paths.hpp"
#include "lock/lock.hpp"
#include "profile/store.hpp"
#include "sync/sync.hpp"

namespace yav::session {

// The account's tokens are in a running session, and only there.
struct RunningError : ErrorValue {
  std::string name;
  explicit RunningError(std::string name) : name(std::move(name)) {}
  std::string message() const override;
};

// The data folder cannot hold the session folder.
struct FolderError : ErrorValue {
  std::string path;
  Error err;
  FolderError(std::string path, Error cause) : path(std::move(path)), err(std::move(cause)) {}
  std::string message() const override;
  Error cause() const override { return err; }
};

// A session folder, or a login file in it, is a link (on Windows any
// reparse point, a junction too): what yav would write there would land
// wherever it leads, beside another account's login.
struct LinkError : ErrorValue {
  std::string path;
  explicit LinkError(std::string path) : path(std::move(path)) {}
  std::string message() const override;
};

// An idle session folder's login could not be saved into its profile; what
// yav could keep of its tokens is in kept (a copy of their bytes, or the
// damaged file moved aside in the folder). With stayed, they are where they
// were, untouched (a full disk, Claude Code's lock held, the Keychain);
// without either, nothing was there to keep.
struct DamagedError : ErrorValue {
  std::string name;
  std::string folder;
  std::string kept;
  bool stayed = false;
  Error err;
  DamagedError(std::string name, std::string folder, std::string kept, bool stayed, Error cause)
      : name(std::move(name)),
        folder(std::move(folder)),
        kept(std::move(kept)),
        stayed(stayed),
        err(std::move(cause)) {}
  std::string message() const override;
  Error cause() const override { return err; }
};

// The folder of all session folders; the folder of profile name's session
// in it; and the Claude Code folder of that session, one level down, so
// that the lock folder Claude Code makes beside it ("claude.lock") lies in
// the session's own folder and can never be another profile's.
std::string sessionsFolder(const profile::Store& store);
std::string homeOf(const profile::Store& store, const std::string& name);
std::string folderOf(const profile::Store& store, const std::string& name);

// The profile whose session folder dir is ("" when it is none of them),
// by the folder's identity, whatever path names it: how a yav started
// inside a session knows it is there.
std::string nameOf(const profile::Store& store, const std::string& dir);

// The live account is in use by a running session, and a switch would take
// the live files away from under it.
struct LiveRunningError : ErrorValue {
  std::string name;   // the live account's profile
  std::string other;  // the account it was to be switched to
  LiveRunningError(std::string name, std::string other)
      : name(std::move(name)), other(std::move(other)) {}
  std::string message() const override;
};

// The session folder of profile name runs still, but as another account,
// holder's, which yav next moved it to.
struct MovedError : ErrorValue {
  std::string name;
  std::string holder;
  MovedError(std::string name, std::string holder)
      : name(std::move(name)), holder(std::move(holder)) {}
  std::string message() const override;
};

// The profiles whose account the session folder of profile name may hold
// now, the likeliest first: yav next can move a running session to
// another account, so a folder is not always its own profile's. The
// account its config names, and the target of a move of the folder cut
// off halfway; name itself when neither names a profile.
std::vector<std::string> holdersOf(const profile::Store& store, const std::string& name);

// Under yav's run lock: whether profile name's account is in a running
// session, whichever folder holds it. An unreadable lock counts as
// running: nothing is then done that a running session would forbid.
bool running(const profile::Store& store, const std::string& name);

// Under yav's run lock: whether Claude Code runs as the live account
// through yav.
bool liveRunning(const profile::Store& store);

// Without any lock: the profiles whose accounts are in a running session,
// and whether the live account is in use by one. An idle folder that still
// holds tokens (a session whose yav was killed, not put away yet) counts as
// running: those are its account's newest tokens.
std::vector<std::string> runningNames(const profile::Store& store);
bool liveInUse(const profile::Store& store);

// Whether an idle session folder still holds credentials: a session whose
// yav was killed. Cheap, and safe without any lock; Recover does the work,
// and tells of a Keychain that cannot be read.
bool needsRecovery(const profile::Store& store);

// The person's settings that every session shares with the main Claude
// Code folder, by name.
const std::vector<std::string>& sharedSettings();

// One yav process's part in a running session.
struct Member {
  // The profile whose folder it is: the one asked for, or the one whose
  // session yav next moved to that account.
  std::string name;
  std::string folder;
  // The account is the live one: Claude Code runs on the live files, and
  // there is no session.
  bool live = false;
  bool joined = false;  // the session ran already
  // The locks the program run in the session must be given (see
  // process::runHandedOver).
  std::vector<lock::RunLock> holds;
};

// Under yav's run lock (files: the main login files and the store): for
// the live account only its locks; else joins the running session of
// profile name, or prepares its folder from the profile and starts it.
Result<Member> enter(const sync::Files& files, const std::string& name,
                     const sync::NameCheck& check);

// Under yav's run lock, from inside the running session of profile name:
// moves its folder to profile target's login. The account it leaves has
// its newest tokens saved into its profile through the gate a session's
// end uses, and target's login and account go in; Claude Code there uses
// them from its next request. The caller has made sure that target is
// idle: not live, and in no session.
Error moveTo(const sync::Files& files, const std::string& name, const std::string& target);

// Where the live files are, seen from inside the session of profile name,
// whose own CLAUDE_CONFIG_DIR is its folder: the CLAUDE_CONFIG_DIR ("" for
// none) of each terminal that started or joined it, made absolute as the
// terminal named it then, so that a later change of folder or another
// terminal's note loses none. A start forgets the places of the session's
// earlier runs.
void noteLiveDir(const Member& member, const profile::Store& store, const std::string& dir);
std::vector<std::string> liveDirsOf(const profile::Store& store, const std::string& name);

// The accounts in running sessions other than profile name's, by what
// their folders' configs name; locked: under yav's run lock (else only
// looked at).
std::vector<claude::Account> accountsInOtherSessions(const profile::Store& store,
                                                     const std::string& name, bool locked);

// Whether the member's session folder holds no login: Claude Code in it
// logged out. False too where the Keychain cannot tell, which leave reports.
bool loggedOut(const Member& member);

// Under yav's run lock: ends the member's part; the last one out saves the
// folder's tokens into the profile and takes them out of the folder.
Error leave(Member member, const sync::Files& files, const sync::NameCheck& check);

// What Recover did: the profiles whose folders it put right, and one
// DamagedError for each folder it could not.
struct Recovered {
  std::vector<std::string> names;
  std::vector<Error> damaged;
};

// Under yav's run lock: moves idle session folders of the earlier layout
// (the Claude Code folder was the session's folder itself) into the
// current one, and saves the tokens of every idle session folder that
// still holds some, and takes them out of it. A folder that cannot be put
// right keeps what tokens it can and stops no other.
Result<Recovered> recover(const sync::Files& files, const sync::NameCheck& check);

// Under yav's run lock: finishes the moves into the current layout that a
// killed run left halfway, so that the folder, which may hold an account's
// newest tokens, is where every look finds it. Nothing is read from it.
Error finishMoves(const profile::Store& store);

// Whether the session folder of profile name has the earlier layout.
bool olderLayout(const profile::Store& store, const std::string& name);

// The person's interactive shell, for a session of its own.
Result<std::string> personsShell();

}  // namespace yav::session
