#include "sync/sync.hpp"

#include <chrono>
#include <memory>
#include <optional>

#include "atomicfile/atomicfile.hpp"
#include "base/backoff.hpp"
#include "base/fs.hpp"
#include "base/json.hpp"
#include "base/killpoint.hpp"
#include "base/text.hpp"
#include "claude/config_file.hpp"
#include "claude/credentials.hpp"

namespace yav::sync {

std::string LiveNotSavedError::message() const {
  return text::format(
      "the logged-in account (%s) is not saved; run 'yav add' first so you do not lose that login",
      {email});
}

std::string NameTakenError::message() const {
  return text::format("profile %q already exists for a different account", {name});
}

std::string NoAccountIdError::message() const {
  return text::format(
      "the logged-in account (%s) has no account id in Claude Code's config, so yav could never "
      "match a profile of it; it was not saved",
      {email});
}

std::string AlreadySavedError::message() const {
  return text::format("account %s is already saved as %q (run 'yav rm %s' to rename it)",
                      {email, name, name});
}

std::string EmptyLiveError::message() const {
  if (!item.empty()) {
    return text::format("Claude Code's Keychain item %q is empty: it holds no login to save",
                        {item});
  }
  return text::format("Claude Code's credentials file %s is empty: it holds no login to save",
                      {path});
}

std::string EmptyProfileError::message() const {
  return text::format(
      "the profile file %s is empty; save that account again with 'yav add' while it is logged in",
      {path});
}

std::string NeedsNameError::message() const {
  return text::format(
      "the e-mail address %s cannot be a profile name; save this login with 'yav add <name>'",
      {email});
}

std::string SplitLoginError::message() const {
  return text::format(
      "the tokens in %s belong to another account than the one %s names; nothing was saved",
      {credentials, config});
}

std::string SharedCredentialsError::message() const {
  return text::format(
      "%s is the credentials file of two configs that name different accounts, %s and %s, and "
      "whose tokens it holds cannot be told; nothing was changed",
      {credentials, config, other});
}

std::string switchRecord(const claude::Paths& paths) {
  return paths.credentials + ".yav-switch";
}

namespace {

Error recover(const Files& files);

Error emptyLive(const Files& files) {
  return makeError<EmptyLiveError>(files.paths.credentials, files.paths.keychain.service);
}

Result<lock::Held> takeLocks(const Files& files) {
  auto [held, err] = lock::take(claude::lockFolders(files.paths), files.wait, files.journal);
  if (err) return {{}, err};
  // A run that holds yav's own lock puts right what a killed one left.
  if (!files.journal.empty()) {
    if (Error rerr = recover(files)) return {{}, rerr};
  }
  return {std::move(held), {}};
}

// Runs body with Claude Code's locks held; they go on every path out.
template <class F>
auto withLocks(const Files& files, F&& body) -> decltype(body()) {
  auto [held, err] = takeLocks(files);
  if (err) return decltype(body()){{}, err};
  return body();
}

Error backupOnce(const Files& files) {
  return files.store.backupOnce(files.paths);
}

Error checkName(const NameCheck& check, const std::string& name, const std::string& email) {
  Error err = check(name);
  // A name taken from the e-mail address that cannot be one: the only way
  // on is a name of the person's choosing.
  if (!email.empty() && name == email && asKind<profile::InvalidNameError>(err)) {
    return makeError<NeedsNameError>(email);
  }
  return err;
}

// A new account's profile is named after its e-mail address, which must
// pass the caller's rule and be free: a profile of that name that the id
// lookup did not find belongs to another account, and saving over it would
// lose that login.
Error checkNewName(const Files& files, const NameCheck& check, const std::string& email) {
  if (Error err = checkName(check, email, email)) return err;
  if (auto [other, err] = files.store.load(email); !err) return makeError<NameTakenError>(email);
  return {};
}

// Saves login into profile name. Credentials that are not a login yav
// understands may be damage rather than a newer Claude Code's format, so
// the profile's previous ones are kept beside them.
Error saveInto(const Files& files, const std::string& name, const claude::Login& login) {
  if (claude::shapeOf(login.credentials) != claude::Shape::Login) {
    auto [kept, err] = files.store.keepPrevious(name, login.credentials);
    if (err) return err;
    if (!kept.empty()) files.tell({Notice::Kind::KeptPrevious, kept, name});
  }
  return files.store.save(name, login);
}

// Where credentials found beside an account's name are held already.
enum class HeldIn {
  Own,        // in that account's profile: nothing to save
  Elsewhere,  // in another profile or a kept copy: beside this account's
              // name they are a switch cut off halfway, and must not be
              // filed under it
  Nowhere,
};

// Where credentials are held; name is the profile of the account beside
// which they were found, "" when it has none.
Result<HeldIn> whereHeld(const Files& files, const std::string& name,
                         const std::string& credentials) {
  if (!name.empty()) {
    auto [saved, err] = files.store.load(name);
    if (err) return {HeldIn::Nowhere, err};
    if (saved.credentials == credentials) return {HeldIn::Own, {}};
  }
  auto [held, err] = files.store.holds(credentials);
  return {held ? HeldIn::Elsewhere : HeldIn::Nowhere, err};
}

// Keeps credentials in a file of their own unless a profile or a kept copy
// holds them already, and tells of the copy with told, whose path it fills.
Error keepUnheld(const Files& files, const std::string& credentials, Notice told) {
  auto [held, herr] = files.store.holds(credentials);
  if (herr || held) return herr;
  auto [kept, kerr] = files.store.keep(credentials);
  if (kerr) return kerr;
  told.path = std::move(kept);
  files.tell(told);
  return {};
}

// Whose the live tokens are. The credentials say it themselves where Claude
// Code wrote its ids into them; otherwise they are the config's account's,
// unless another config shares the credentials file (CLAUDE_CONFIG_DIR set
// to the usual claude folder reads that folder's .claude.json beside the
// usual credentials) and names another account.
struct Owner {
  claude::Account account;
  bool split = false;  // the credentials name another account than the config
};

Result<Owner> ownerOf(const Files& files, const claude::Login& live) {
  Owner owner{live.accountInfo(), false};
  const claude::Account named = claude::credentialsAccount(live.credentials);
  if (!named.uuid.empty()) {
    // A login written before Claude Code kept the organization there says
    // only the person.
    const bool same =
        named.uuid == owner.account.uuid && (named.org.empty() || named.org == owner.account.org);
    if (!same) owner = {named, true};
    return {owner, {}};
  }
  auto [usual, perr] = claude::plainPaths();
  if (perr || usual.config == files.paths.config ||
      fs::sameFile(usual.config, files.paths.config)) {
    return {owner, {}};
  }
  // In the Keychain one item is one place, named after the folder's text.
  const bool shared =
      claude::inCredman(files.paths)    ? usual.credman.target == files.paths.credman.target
      : claude::inKeychain(files.paths) ? usual.keychain.service == files.paths.keychain.service &&
                                              usual.keychain.account == files.paths.keychain.account
                                        : fs::sameFile(usual.credentials, files.paths.credentials);
  if (!shared) return {owner, {}};
  const claude::Account other = claude::configAccount(usual);
  if (!other.uuid.empty() && !claude::sameAccount(other, owner.account)) {
    return {{},
            makeError<SharedCredentialsError>(files.paths.credentials, files.paths.config,
                                              usual.config)};
  }
  return {owner, {}};
}

// Refuses to save the live login under the account its config names where
// the tokens are another's, or where whose they are cannot be told.
Error refuseSplit(const Files& files, const claude::Login& live) {
  auto [owner, err] = ownerOf(files, live);
  if (err) return err;
  if (owner.split) return makeError<SplitLoginError>(files.paths.credentials, files.paths.config);
  return {};
}

// Files tokens that the credentials say are another account's than the
// config's: into that account's profile, beside its own account, or, where
// it has none, into a kept copy.
Error fileSplit(const Files& files, const claude::Account& owner, const std::string& credentials) {
  auto [found, ferr] = files.store.findByAccount(owner);
  if (ferr) return ferr;
  if (!found.found) return keepUnheld(files, credentials, {Notice::Kind::KeptUnknown, {}, {}});
  auto [held, herr] = whereHeld(files, found.name, credentials);
  if (herr || held != HeldIn::Nowhere) return herr;
  auto [saved, lerr] = files.store.load(found.name);
  if (lerr) return lerr;
  return saveInto(files, found.name, {credentials, saved.oauthAccount});
}

// What the live credentials were before a switch, once they are safe.
struct Outgoing {
  bool alreadyLive = false;  // they are the target's, saved
  std::optional<std::string> credentials;
  std::shared_ptr<const claude::Config> config;  // as read beside them, when it was
};

// The one gate before Claude Code's credentials are replaced: afterwards
// their exact bytes exist somewhere else, in the profile of the account
// they belong to when that can be told. An account without a profile stops
// it, unless saveNew names the rule under which to save it. keepConfig:
// the caller writes the config next, from Outgoing.config.
Result<Outgoing> secureLive(const Files& files, const std::string& target, const NameCheck* saveNew,
                            bool keepConfig = false) {
  auto [live, err] = claude::readLive(files.paths, keepConfig);
  if (err) return {{}, err};
  // Told where yav reads the live login for a move, whatever it finds: the
  // login that Claude Code reads is at stake.
  if (std::string stray = claude::strayKeychainProgram(files.paths); !stray.empty()) {
    files.tell({Notice::Kind::StraySecurity, stray, {}});
  }
  Outgoing out;
  out.config = live.config;
  if (!live.present) return {out, {}};
  const claude::Login& session = live.login;
  out.credentials = session.credentials;
  if (claude::shapeOf(session.credentials) == claude::Shape::Empty) {
    files.tell(claude::inKeychain(files.paths)
                   ? Notice{Notice::Kind::EmptyLiveItem, files.paths.keychain.service, {}}
                   : Notice{Notice::Kind::EmptyLive, files.paths.credentials, {}});
    return {out, {}};
  }
  auto [owner, oerr] = ownerOf(files, session);
  if (oerr) return {{}, oerr};
  if (owner.split) {
    // The config still has to be written, whichever profile they went to.
    if (Error err = fileSplit(files, owner.account, session.credentials)) return {{}, err};
    return {out, {}};
  }
  claude::Account account = session.accountInfo();
  auto [found, ferr] = files.store.findByAccount(account);
  if (ferr) return {{}, ferr};
  // Bytes held already lose nothing when replaced.
  auto [held, herr] = whereHeld(files, found.name, session.credentials);
  if (herr) return {{}, herr};
  if (held == HeldIn::Own) out.alreadyLive = found.name == target;
  if (held != HeldIn::Nowhere) return {out, {}};
  if (found.found) {
    if (Error serr = saveInto(files, found.name, session)) return {{}, serr};
    out.alreadyLive = found.name == target;
    return {out, {}};
  }
  if (!account.uuid.empty()) {
    if (saveNew == nullptr) return {{}, makeError<LiveNotSavedError>(account.email)};
    if (Error cerr = checkNewName(files, *saveNew, account.email)) return {{}, cerr};
    if (Error serr = saveInto(files, account.email, session)) return {{}, serr};
    return {out, {}};
  }
  // Tokens beside no account, or beside one without an id (a deleted
  // config, a login taken apart by hand): Claude Code still uses them, and
  // no profile can be told to be theirs.
  auto [kept, kerr] = files.store.keep(session.credentials);
  if (kerr) return {{}, kerr};
  files.tell({Notice::Kind::KeptUnknown, kept, {}});
  return {out, {}};
}

Result<std::string> saveLiveUnlocked(const Files& files, const NameCheck& check) {
  auto [live, err] = claude::readLogin(files.paths);
  if (err) return {{}, err};
  if (claude::shapeOf(live.credentials) == claude::Shape::Empty) {
    return {{}, emptyLive(files)};
  }
  claude::Account account = live.accountInfo();
  if (account.uuid.empty()) return {{}, makeError<NoAccountIdError>(account.email)};
  if (Error serr = refuseSplit(files, live)) return {{}, serr};
  auto [found, ferr] = files.store.findByAccount(account);
  if (ferr) return {{}, ferr};
  if (found.found) {
    auto [held, herr] = whereHeld(files, found.name, live.credentials);
    if (herr || held != HeldIn::Nowhere) return {found.name, herr};
  } else if (Error cerr = checkNewName(files, check, account.email)) {
    return {{}, cerr};
  }
  std::string name = found.found ? found.name : account.email;
  if (Error serr = saveInto(files, name, live)) return {{}, serr};
  return {name, {}};
}

Error removeRecord(const Files& files) {
  Error err = fs::removeFile(switchRecord(files.paths));
  return isNotExist(err) ? Error{} : err;
}

// A note of a switch: its target, and the version of Claude Code's config
// (fs::versionOf) as the switch read it, which tells whether anyone has
// written the config since.
std::string noteOf(const std::string& target, const std::string& configVersion) {
  return json::Writer()
             .beginObject()
             .key("to")
             .string(target)
             .key("config")
             .string(configVersion)
             .endObject()
             .text() +
         "\n";
}

std::string notedMember(const std::string& record, const char* name) {
  auto [members, err] = json::decodeObject(record);
  return err ? std::string() : json::stringOf(json::memberOf(members, name));
}

// What a note of a switch names as the switch's target, as it is written.
std::string notedTarget(const std::string& record) {
  return notedMember(record, "to");
}

// The account the config that a switch staged names, when that file is
// still there, whole: it reached the disk before the note of the switch
// did, and nothing yav writes leaves it without the staged credentials
// beside it unless the credentials were renamed.
claude::Account stagedAccount(const claude::Paths& paths) {
  const std::string staged = atomicfile::tempPath(paths.config);
  fs::Bytes bytes;
  auto [text, err] = claude::readConfigText(staged, bytes);
  if (err) return {};
  auto [config, cerr] = claude::decodeConfig(staged, text);
  if (cerr) return {};
  auto it = config.find("oauthAccount");
  return it == config.end() ? claude::Account{} : claude::parseAccount(it->second);
}

// The profile a note of a switch names, loaded. A note is a file anyone
// who can write beside Claude Code's files can plant, so only a profile's
// name may lead to a login to install: anything else is no profile.
Result<claude::Login> notedProfile(const Files& files, const std::string& name) {
  if (profile::validateName(name)) return {{}, makeError<profile::NotFoundError>(name)};
  return files.store.load(name);
}

// Finishes or drops a switch that a killed run left noted, going by what is
// on disk: the staged credentials still beside Claude Code's file show that
// they never replaced it. Otherwise the credentials were replaced first, so
// a split login has the new account's credentials beside the old account's
// name; Claude Code may have refreshed them since.
Error recover(const Files& files) {
  const bool inKeychain = claude::inItems(files.paths);
  std::optional<std::string> stagedCredentials;
  claude::Account stagedFor;
  if (!inKeychain) {
    auto [staged, serr] = fs::readFile(atomicfile::tempPath(files.paths.credentials));
    if (!serr) {
      stagedCredentials = std::move(staged);
    } else {
      stagedFor = stagedAccount(files.paths);
    }
  }
  // With yav's own lock held, temporary files of Claude Code's are left by
  // a run that was killed while writing. The config's goes first, as
  // everywhere: alone, it would tell that the credentials were replaced.
  for (const std::string& file : {files.paths.config, files.paths.credentials}) {
    (void)fs::removeFile(atomicfile::tempPath(file));
  }
  auto [record, err] = fs::readFile(switchRecord(files.paths));
  if (isNotExist(err)) return {};
  if (err) return err;
  std::string name = notedTarget(record);
  auto [to, lerr] = notedProfile(files, name);
  if (lerr) {
    // Without that profile there is nothing to finish the switch with, and
    // the note is for the person to look at.
    if (!asKind<profile::NotFoundError>(lerr)) return lerr;
    // The switch may have got as far as its first rename: the tokens
    // beside the config's account may then be the noted account's, so no
    // gate may file them under the account the config names. Once a copy
    // holds them they are filed nowhere, and nothing can be lost.
    auto [live, rerr] = claude::readLive(files.paths);
    if (rerr) return rerr;
    if (live.present && claude::shapeOf(live.login.credentials) != claude::Shape::Empty) {
      if (Error kerr =
              keepUnheld(files, live.login.credentials, {Notice::Kind::KeptUnknown, {}, {}})) {
        return kerr;
      }
    }
    files.tell({Notice::Kind::StrayNote, switchRecord(files.paths), name});
    return {};
  }
  auto [live, rerr] = claude::readLive(files.paths);
  if (rerr) return rerr;
  const std::string& credentials = live.login.credentials;
  const claude::Account target = to.accountInfo();
  bool accountIsTarget = claude::sameAccount(claude::parseAccount(live.login.oauthAccount), target);
  if (live.present && credentials == to.credentials) {
    if (!accountIsTarget) {
      if (Error werr = claude::writeLogin(files.paths, to)) return werr;
      files.tell({Notice::Kind::FinishedSwitch, {}, name});
    }
    return removeRecord(files);
  }
  if (stagedCredentials == to.credentials && !accountIsTarget) {
    // Nothing was replaced: the live login is still the one the switch was
    // leaving, whole, and a refresh since was its own. Once it is safe the
    // switch, which never told the person it was done, is dropped.
    if (Error serr = secureLive(files, name, nullptr).err) return serr;
    return removeRecord(files);
  }
  auto [held, herr] = files.store.holds(credentials);
  if (herr) return herr;
  bool untouched = !live.present || claude::shapeOf(credentials) == claude::Shape::Empty || held;
  if (!untouched && !accountIsTarget && claude::sameAccount(stagedFor, target) &&
      notedMember(record, "config") == fs::versionOf(files.paths.config)) {
    // Cut off between the renames, the config as the switch read it: the
    // credentials are the ones it put in, and nothing of Claude Code's
    // has logged in since, so a refresh was the target's own. They are
    // its newest tokens, and the switch is finished with them.
    const claude::Login refreshed{credentials, to.oauthAccount};
    if (Error serr = saveInto(files, name, refreshed)) return serr;
    if (Error werr = claude::writeLogin(files.paths, refreshed)) return werr;
    files.tell({Notice::Kind::FinishedSwitch, {}, name});
    return removeRecord(files);
  }
  if (!untouched && !accountIsTarget) {
    // Refreshed since, by either account: which one cannot be told, so the
    // tokens are kept, and the switch is finished with the target's own.
    auto [kept, kerr] = files.store.keep(credentials);
    if (kerr) return kerr;
    if (Error werr = claude::writeLogin(files.paths, to)) return werr;
    files.tell({Notice::Kind::KeptCutOff, kept, name});
  }
  return removeRecord(files);
}

}  // namespace

std::string cutOffSwitch(const Files& files) {
  auto [record, err] = fs::readFile(switchRecord(files.paths));
  if (err) return {};
  std::string name = notedTarget(record);
  return notedProfile(files, name).err ? std::string() : name;
}

Error finishCutOff(const Files& files) {
  return takeLocks(files).err;
}

Error backup(const Files& files) {
  auto [held, err] = takeLocks(files);
  if (err) return err;
  return backupOnce(files);
}

Error keepBehindItems(const Files& files) {
  if (!claude::inCredman(files.paths)) return {};
  auto [held, err] = takeLocks(files);
  if (err) return err;
  auto [file, ferr] = fs::readFile(files.paths.credentials);
  if (isNotExist(ferr)) return {};
  if (ferr) return ferr;
  auto [live, lerr] = claude::readCredentials(files.paths);
  if (lerr) return lerr;
  // The file is what Claude Code reads while no item holds a login.
  if (live == file) return {};
  return keepUnheld(files, file, {Notice::Kind::KeptBehindCredman, {}, files.paths.credentials});
}

namespace {

// The switch itself, with the outgoing login safe: login replaces Claude
// Code's files, noted as a switch to target for the next run to finish if
// this one is killed between the renames.
Error install(const Files& files, const std::string& target, const claude::Login& login,
              const Outgoing& out) {
  if (Error verr = json::validate(login.oauthAccount)) {
    return makeError<DamagedProfileError>(
        fs::join({files.store.profileDir(target), "account.json"}), verr);
  }
  // On a machine where Claude Code has not run yet, or with a
  // CLAUDE_CONFIG_DIR that does not exist, its folder is made as Claude
  // Code would make it.
  for (const std::string& file : {files.paths.credentials, files.paths.config}) {
    if (Error merr = fs::mkdirAll(fs::dir(file), 0700)) return merr;
  }
  auto [staged, terr] = claude::stageLogin(files.paths, login, out.config.get());
  if (terr) return terr;
  killpoint::at("staged");
  const std::string record = noteOf(target, fs::versionOf(files.paths.config));
  if (Error rerr = atomicfile::write(switchRecord(files.paths), record, 0600)) {
    claude::discardLogin(staged);
    return rerr;
  }
  killpoint::at("noted");
  Error cerr = claude::commitLogin(staged, out.credentials);
  // A login left split stays noted, for the next run to finish.
  if (asKind<claude::SplitError>(cerr)) return cerr;
  killpoint::at("replaced");
  if (Error rmerr = removeRecord(files); !cerr) cerr = rmerr;
  return cerr;
}

Result<bool> switchFiles(const Files& files, const std::string& target, const claude::Login& login,
                         bool backup) {
  std::string targetFile = fs::join({files.store.profileDir(target), "credentials.json"});
  if (claude::shapeOf(login.credentials) == claude::Shape::Empty) {
    return {false, makeError<EmptyProfileError>(targetFile)};
  }
  // A switch that lands in the middle of Claude Code's logout would have its
  // account dropped from the config a moment later, leaving its tokens
  // beside no account. The logout's second step takes milliseconds, so it is
  // waited for, without holding the locks it needs; a state that stays so
  // longer is a login the user took apart, and is switched as it is.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point settled = Clock::now() + std::chrono::seconds(1);
  for (;;) {
    Backoff backoff(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    for (;;) {
      auto [underway, uerr] = claude::logoutUnderway(files.paths);
      if (uerr) return {false, uerr};
      if (!underway || Clock::now() >= settled) break;
      if (files.wait.ctx.cancelled()) return {false, lock::ErrCanceled};
      backoff.pause();
    }
    auto [held, err] = takeLocks(files);
    if (err) return {false, err};
    if (Clock::now() < settled) {
      auto [underway, uerr] = claude::logoutUnderway(files.paths);
      if (uerr) return {false, uerr};
      if (underway) continue;
    }
    if (backup) {
      if (Error berr = backupOnce(files)) return {false, berr};
    }
    auto [out, serr] = secureLive(files, target, nullptr, true);
    if (serr || out.alreadyLive) return {out.alreadyLive, serr};
    return {false, install(files, target, login, out)};
  }
}

// Empties the folder of a login, keeping first what nothing else holds;
// installed is what went live from it.
Error clearLoginFolder(const Files& files, const std::string& folder,
                       const std::string& installed = {}) {
  const claude::Paths paths = claude::pathsIn(folder);
  auto [credentials, rerr] = claude::readCredentials(paths);
  if (rerr) return rerr;
  if (credentials && claude::shapeOf(*credentials) != claude::Shape::Empty &&
      *credentials != installed) {
    if (Error kerr = keepUnheld(files, *credentials, {Notice::Kind::KeptUnknown, {}, {}}))
      return kerr;
  }
  if (credentials) {
    if (Error derr = claude::removeCredentials(paths)) return derr;
  }
  Error err = fs::removeAll(folder);
  return isNotExist(err) ? Error{} : err;
}

}  // namespace

Result<bool> switchTo(const Files& files, const std::string& target, const claude::Login& login) {
  return switchFiles(files, target, login, true);
}

Result<bool> switchFolder(const Files& files, const std::string& target,
                          const claude::Login& login) {
  return switchFiles(files, target, login, false);
}

Result<std::string> saveLive(const Files& files, const NameCheck& check) {
  return withLocks(files, [&] { return saveLiveUnlocked(files, check); });
}

Result<std::string> prepareLoginFolder(const Files& files) {
  const std::string folder = fs::join({files.store.root(), "login"});
  if (Error err = clearLoginFolder(files, folder)) return {{}, err};
  if (Error err = fs::mkdirAll(folder, 0700)) return {{}, err};
  return {folder, {}};
}

Result<std::string> installLogin(const Files& files, const std::string& folder,
                                 const NameCheck& check) {
  auto [incoming, err] = claude::readLogin(claude::pathsIn(folder));
  if (err) return {{}, err};
  if (claude::shapeOf(incoming.credentials) == claude::Shape::Empty) {
    return {{}, makeError<EmptyLiveError>(claude::pathsIn(folder).credentials)};
  }
  const claude::Account account = incoming.accountInfo();
  if (account.uuid.empty()) return {{}, makeError<NoAccountIdError>(account.email)};
  auto [name, ierr] = withLocks(files, [&]() -> Result<std::string> {
    auto [found, ferr] = files.store.findByAccount(account);
    if (ferr) return {{}, ferr};
    // A login whose address cannot be its profile's name still goes live,
    // as Claude Code's own login would have; the person names it with add.
    Error nameErr = found.found ? Error{} : checkNewName(files, check, account.email);
    const std::string target = found.found ? found.name : account.email;
    Outgoing out;
    auto [previous, rerr] = claude::readCredentials(files.paths);
    if (rerr) return {{}, rerr};
    if (previous && claude::sameAccount(claude::configAccount(files.paths), account)) {
      // A new login of the live account: its old tokens are done with, as
      // when Claude Code logs in over them.
      out.credentials = previous;
    } else {
      auto [secured, serr] = secureLive(files, target, &check, true);
      if (serr) return {{}, serr};
      out = std::move(secured);
    }
    // The profile first, so that a switch cut off halfway is finished from it.
    if (!nameErr) {
      if (Error serr = saveInto(files, target, incoming)) return {{}, serr};
    }
    if (Error xerr = install(files, target, incoming, out)) return {{}, xerr};
    return {target, nameErr};
  });
  if (ierr && name.empty()) return {{}, ierr};
  // Its tokens are live now, and in the profile unless it needs a name.
  if (Error cerr = clearLoginFolder(files, folder, incoming.credentials)) return {{}, cerr};
  return {name, ierr};
}

Error saveOutgoing(const Files& files, const NameCheck& check) {
  auto [held, err] = takeLocks(files);
  if (err) return err;
  return secureLive(files, "", &check).err;
}

namespace {

// Takes the credentials out of a folder that Claude Code no longer runs
// in, each time once secure(credentials) has made their bytes safe.
template <class Secure>
Error takeOut(const Files& files, Secure secure) {
  // The usual case, an empty folder, needs no locks.
  auto [has, herr] = claude::hasCredentials(files.paths);
  if (herr) return herr;
  if (!has) return {};
  auto [held, err] = takeLocks(files);
  if (err) return err;
  auto [credentials, rerr] = claude::readCredentials(files.paths);
  if (rerr) return rerr;
  if (!credentials) return {};
  if (Error serr = secure(*credentials)) return serr;
  if (Error derr = claude::removeCredentials(files.paths)) return derr;
  // A plaintext file left behind a login in the Keychain is what Claude Code
  // reads once the item is gone. It never read it while the item stood, so
  // it is older than the tokens just saved: filed under the account, it
  // would undo their refresh. It is kept instead, where its bytes are held
  // nowhere else.
  auto [stale, serr] = claude::readCredentials(files.paths);
  if (serr) return serr;
  if (!stale) return {};
  const Notice told{claude::inCredman(files.paths) ? Notice::Kind::KeptBehindCredman
                                                   : Notice::Kind::KeptStalePlaintext,
                    {},
                    files.paths.credentials};
  if (Error kerr = keepUnheld(files, *stale, told)) return kerr;
  return claude::removeCredentials(files.paths);
}

}  // namespace

Error retire(const Files& files, const std::string& likely, const NameCheck& check) {
  return takeOut(files, [&](const std::string& credentials) {
    // Tokens that were never refreshed are in that profile already.
    if (!likely.empty()) {
      auto [login, lerr] = files.store.load(likely);
      if (!lerr && login.credentials == credentials) return Error{};
    }
    return secureLive(files, "", &check).err;
  });
}

Error keepAside(const Files& files, const std::string& name) {
  return takeOut(files, [&](const std::string& credentials) {
    auto [kept, err] = files.store.keepFor(name, credentials);
    if (!err) files.tell({Notice::Kind::KeptInUse, kept, name});
    return err;
  });
}

Result<Added> add(const Files& files, const std::string& name, const NameCheck& check) {
  return withLocks(files, [&]() -> Result<Added> {
    auto [live, err] = claude::readLogin(files.paths);
    if (err) return {{}, err};
    claude::Account account = live.accountInfo();
    std::string chosen = name.empty() ? account.email : name;
    if (Error cerr = checkName(check, chosen, account.email)) return {{}, cerr};
    if (account.uuid.empty()) return {{}, makeError<NoAccountIdError>(account.email)};
    if (claude::shapeOf(live.credentials) == claude::Shape::Empty) {
      return {{}, emptyLive(files)};
    }
    if (Error serr = refuseSplit(files, live)) return {{}, serr};

    // One account, one profile: a second copy would fall out of date at the
    // next switch, which refreshes only the first one found.
    auto [found, ferr] = files.store.findByAccount(account);
    if (ferr) return {{}, ferr};
    if (found.found && found.name != chosen) {
      return {{}, makeError<AlreadySavedError>(account.email, found.name)};
    }
    // Writing over another account's profile would lose that login for good.
    if (!found.found) {
      // Tokens another profile holds byte for byte are that account's,
      // beside this account's name after a switch cut off halfway or an old
      // config put back: saved under this name they would be filed twice.
      auto [held, herr] = whereHeld(files, "", live.credentials);
      if (herr) return {{}, herr};
      if (held == HeldIn::Elsewhere) {
        return {{}, makeError<SplitLoginError>(files.paths.credentials, files.paths.config)};
      }
      if (auto [other, lerr] = files.store.load(chosen);
          !lerr && !claude::sameAccount(other.accountInfo(), account)) {
        return {{}, makeError<NameTakenError>(chosen)};
      }
    }

    if (Error berr = backupOnce(files)) return {{}, berr};
    // After a switch cut off between its two writes the profile already
    // holds this account's newest tokens, and the live ones are another's.
    HeldIn held = HeldIn::Nowhere;
    if (found.found) {
      auto [where, herr] = whereHeld(files, found.name, live.credentials);
      if (herr) return {{}, herr};
      held = where;
    }
    if (held != HeldIn::Elsewhere) {
      if (Error serr = saveInto(files, chosen, live)) return {{}, serr};
    }
    return {{chosen, account.email}, {}};
  });
}

}  // namespace yav::sync
