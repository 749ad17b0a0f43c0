#include "profile/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::profile {
namespace {

using claude::Login;
using yavtest::TempDir;

bool onWindows() {
  return fs::separator() == '\\';
}

void expectMode(const std::string& path, unsigned mode) {
  if (onWindows()) return;  // no POSIX permission bits there
  EXPECT_EQ(yavtest::fileMode(path), mode) << path;
}

Login login(const std::string& uuid, const std::string& plan = "Pro") {
  return {"{\"claudeAiOauth\":{\"accessToken\":\"sk-ant-oat01-FAKE-" + uuid +
              "\",\"subscriptionType\":\"max\",\"refreshTokenExpiresAt\":1767225600000}}",
          "{\"accountUuid\":\"" + uuid + "\",\"emailAddress\":\"" + uuid +
              "@example.com\",\"planDisplayName\":\"" + plan + "\"}"};
}

// Writes a file, making its folder first.
void put(const std::string& path, const std::string& content) {
  yavtest::makeDirs(fs::dir(path));
  yavtest::writeFile(path, content);
}

std::vector<std::string> names(const std::vector<Profile>& profiles) {
  std::vector<std::string> out;
  for (const Profile& p : profiles) out.push_back(p.name);
  return out;
}

// A scratch data folder holding work, work2 and Personal.
struct ThreeProfiles : ::testing::Test {
  TempDir tmp;
  Store store{tmp.at("data")};
  void SetUp() override {
    for (const char* name : {"work", "work2", "Personal"}) {
      ASSERT_FALSE(store.save(name, login(std::string("id-") + name)));
    }
  }
};

TEST_F(ThreeProfiles, ListSortsUpperCaseFirstAndParsesBothFiles) {
  auto [profiles, err] = store.list();
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(names(profiles), (std::vector<std::string>{"Personal", "work", "work2"}));
  const Profile& p = profiles[1];
  EXPECT_EQ(p.account.uuid, "id-work");
  EXPECT_EQ(p.account.email, "id-work@example.com");
  EXPECT_EQ(p.account.plan, "Pro");
  EXPECT_EQ(p.token.subscription, "max");
  EXPECT_EQ(p.token.refreshExpires, timeutil::fromUnixMillis(1767225600000));
}

TEST_F(ThreeProfiles, ListPassesOverWhatIsNoCompleteProfile) {
  std::string dir = store.profilesDir();
  put(fs::join({dir, "plain-file"}), "x");
  yavtest::makeDirs(fs::join({dir, "no-credentials"}));
  put(fs::join({dir, "no-credentials", "account.json"}), "{}");
  put(fs::join({dir, "no-account", "credentials.json"}), "{}");
  // Folder names are not held to the name rules.
  put(fs::join({dir, "-hand made", "credentials.json"}), "c");
  put(fs::join({dir, "-hand made", "account.json"}), "a");

  auto [profiles, err] = store.list();
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(names(profiles), (std::vector<std::string>{"-hand made", "Personal", "work", "work2"}));

  auto [none, nerr] = store.load("no-credentials");
  const NotFoundError* nf = asKind<NotFoundError>(nerr);
  ASSERT_NE(nf, nullptr) << nerr.message();
  EXPECT_EQ(nf->name, "no-credentials");

  auto [half, herr] = store.load("no-account");
  ASSERT_TRUE(herr);
  EXPECT_EQ(asKind<NotFoundError>(herr), nullptr);
  EXPECT_TRUE(isNotExist(herr)) << herr.message();
}

TEST_F(ThreeProfiles, Resolve) {
  struct Case {
    const char* input;
    const char* want;                    // "" when an error is expected
    std::vector<std::string> ambiguous;  // matches of an AmbiguousNameError
  };
  const Case cases[] = {
      {"work", "work", {}},
      {"work2", "work2", {}},
      {"per", "Personal", {}},
      {"PERSONAL", "Personal", {}},
      {"P", "Personal", {}},
      {"WORK", "", {"work", "work2"}},
      {"Work", "", {"work", "work2"}},
      {"w", "", {"work", "work2"}},
      {"x", "", {}},
      {"work22", "", {}},
  };
  auto [none, nerr] = store.resolve("");
  const InvalidNameError* invalid = asKind<InvalidNameError>(nerr);
  ASSERT_NE(invalid, nullptr) << nerr.message();
  EXPECT_EQ(invalid->name, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto [name, err] = store.resolve(c.input);
    if (*c.want != '\0') {
      ASSERT_FALSE(err) << err.message();
      EXPECT_EQ(name, c.want);
    } else if (!c.ambiguous.empty()) {
      const AmbiguousNameError* a = asKind<AmbiguousNameError>(err);
      ASSERT_NE(a, nullptr) << err.message();
      EXPECT_EQ(a->input, c.input);
      EXPECT_EQ(a->matches, c.ambiguous);
    } else {
      const NotFoundError* nf = asKind<NotFoundError>(err);
      ASSERT_NE(nf, nullptr) << err.message();
      EXPECT_EQ(nf->name, c.input);
    }
  }
}

TEST_F(ThreeProfiles, ResolveLowerCasesBeyondASCII) {
  // A folder made by hand may carry any name; typed letters outside ASCII
  // must meet it in lower case too.
  std::string emile = "\xC3\x89mile";
  put(fs::join({store.profileDir(emile), "credentials.json"}), "c");
  put(fs::join({store.profileDir(emile), "account.json"}), "a");
  for (const char* input : {"\xC3\xA9M", "\xC3\x89MILE"}) {
    auto [name, err] = store.resolve(input);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(name, emile);
  }
}

TEST_F(ThreeProfiles, SaveOverwritesBothFilesAndRemoveDeletes) {
  Login replaced = login("id-new", "Max");
  ASSERT_FALSE(store.save("work", replaced));
  auto [loaded, err] = store.load("work");
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(loaded.credentials, replaced.credentials);
  EXPECT_EQ(loaded.oauthAccount, replaced.oauthAccount);

  ASSERT_FALSE(store.remove("work"));
  EXPECT_FALSE(yavtest::fileExists(store.profileDir("work")));
  auto [profiles, lerr] = store.list();
  ASSERT_FALSE(lerr);
  EXPECT_EQ(names(profiles), (std::vector<std::string>{"Personal", "work2"}));
  EXPECT_FALSE(store.remove("work"));  // already gone: no error
}

TEST_F(ThreeProfiles, FindByUUIDGivesTheFirstNameInListOrder) {
  ASSERT_FALSE(store.save("zz", login("id-work2")));
  ASSERT_FALSE(store.save("a", login("id-work2")));
  ASSERT_FALSE(store.save("blank", {"c", "{\"accountUuid\":\"\"}"}));
  struct Case {
    const char* id;
    Store::Found want;
  };
  const Case cases[] = {
      {"id-work2", {"a", true}}, {"id-Personal", {"Personal", true}},
      {"ID-WORK", {"", false}},  {"id-nobody", {"", false}},
      {"", {"", false}},
  };
  for (const Case& c : cases) {
    auto [got, err] = store.findByAccount(c.id);
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(got.name, c.want.name) << c.id;
    EXPECT_EQ(got.found, c.want.found) << c.id;
  }
}

TEST(Store, EmptyStoreWithoutProfilesFolder) {
  TempDir tmp;
  Store store(tmp.at("never-made"));
  auto [profiles, err] = store.list();
  EXPECT_FALSE(err) << err.message();
  EXPECT_TRUE(profiles.empty());
  EXPECT_FALSE(store.findByAccount("id").value.found);
  auto [name, rerr] = store.resolve("work");
  const NotFoundError* nf = asKind<NotFoundError>(rerr);
  ASSERT_NE(nf, nullptr) << rerr.message();
  EXPECT_EQ(nf->name, "work");
  EXPECT_FALSE(yavtest::fileExists(tmp.at("never-made")));
}

TEST(Store, SaveCreatesTheWholeTreePrivately) {
  TempDir tmp;
  Store store(tmp.at("a/b/data"));
  Login s = login("id-1");
  ASSERT_FALSE(store.save("me@home+1", s));
  std::string dir = store.profileDir("me@home+1");
  EXPECT_EQ(yavtest::readFile(fs::join({dir, "credentials.json"})), s.credentials);
  EXPECT_EQ(yavtest::readFile(fs::join({dir, "account.json"})), s.oauthAccount);
  expectMode(tmp.at("a/b/data"), 0700);
  expectMode(store.profilesDir(), 0700);
  expectMode(dir, 0700);
  expectMode(fs::join({dir, "credentials.json"}), 0600);
  expectMode(fs::join({dir, "account.json"}), 0600);
}

TEST(Store, SaveIntoADataFolderThatIsAFileChangesNothing) {
  TempDir tmp;
  put(tmp.at("data"), "not a folder");
  Store store(tmp.at("data"));
  EXPECT_TRUE(store.save("work", login("id")));
  EXPECT_EQ(yavtest::readFile(tmp.at("data")), "not a folder");
  EXPECT_TRUE(store.backupOnce({tmp.at("creds"), tmp.at("config")}));
  EXPECT_EQ(yavtest::readFile(tmp.at("data")), "not a folder");
}

TEST(Store, SaveIgnoresAStaleTemporaryFile) {
  TempDir tmp;
  Store store(tmp.at("data"));
  std::string creds = fs::join({store.profileDir("work"), "credentials.json"});
  put(creds + ".yav.tmp", "a token cut short");
  Login s = login("id");
  ASSERT_FALSE(store.save("work", s));
  EXPECT_EQ(yavtest::readFile(creds), s.credentials);
  EXPECT_FALSE(yavtest::fileExists(creds + ".yav.tmp"));
  expectMode(creds, 0600);
}

TEST(Store, NamesThatCouldLeaveTheProfilesFolderTouchNothing) {
  TempDir tmp;
  Store store(tmp.at("data"));
  put(tmp.at("data/keep"), "k");
  put(tmp.at("data/profiles/keep"), "k");
  for (const char* name : {"..", ".", "../data", "a/b", "a\\b", "/tmp/x", "C:\\x", "C:x", ""}) {
    SCOPED_TRACE(name);
    EXPECT_NE(asKind<InvalidNameError>(store.save(name, login("id"))), nullptr);
    EXPECT_NE(asKind<InvalidNameError>(store.remove(name)), nullptr);
  }
  EXPECT_EQ(yavtest::readFile(tmp.at("data/keep")), "k");
  EXPECT_EQ(yavtest::readFile(tmp.at("data/profiles/keep")), "k");
  EXPECT_FALSE(yavtest::fileExists(tmp.at("data/credentials.json")));
  EXPECT_FALSE(yavtest::fileExists(tmp.at("credentials.json")));
}

TEST(ValidateName, Rules) {
  const std::string max(64, 'a');
  struct Case {
    std::string name;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},        {max, true},
      {max + "a", false}, {"Work_2.old@home+x-y", true},
      {"-work", false},   {"work-", true},
      {".", false},       {"..", false},
      {"...", false},     {".a", true},
      {"a.", true},       {"", false},
      {"my work", false}, {" work", false},
      {"a/b", false},     {"a\\b", false},
      {"a:b", false},     {"caf\xC3\xA9", false},
      {"work\n", false},  {std::string("wo\0rk", 5), false},
  };
  for (const Case& c : cases) {
    Error err = validateName(c.name);
    if (c.valid) {
      EXPECT_FALSE(err) << c.name << ": " << err.message();
      continue;
    }
    const InvalidNameError* e = asKind<InvalidNameError>(err);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->name, c.name);
  }
}

TEST(IsDeviceName, WhateverTheCaseOrExtension) {
  for (const char* name : {"nul", "CON", "com1", "Lpt9.old", "aux.x.y", "prn", "COM0"}) {
    EXPECT_TRUE(isDeviceName(name)) << name;
  }
  for (const char* name : {"com", "com10", "nulled", "con@example.com", "xnul", "lpt"}) {
    EXPECT_FALSE(isDeviceName(name)) << name;
  }
}

TEST(UnportableName, DevicesYavsOwnFilesAndAFinalDot) {
  using Why = InvalidNameError::Why;
  const std::pair<const char*, Why> cases[] = {
      {"nul.txt", Why::Device},
      {".yav-live.lock", Why::OwnFile},
      {".YAV-Live.Look.", Why::OwnFile},
      {".yav", Why::OwnFile},
      {"work.", Why::TrailingDot},
      {"a..", Why::TrailingDot},
      {"work", Why::Rules},
      {"a.yav", Why::Rules},
      {"yav-live.lock", Why::Rules},
      {"..yav", Why::Rules},
  };
  for (const auto& [name, why] : cases) EXPECT_EQ(unportableName(name), why) << name;
}

TEST(ProfileErrors, Texts) {
  EXPECT_EQ(makeError<NotFoundError>("wo\"rk").message(), "no such profile \"wo\\\"rk\"");
  EXPECT_EQ(validateName("a/b").message(),
            "invalid name \"a/b\": use up to 64 letters, digits or . _ - @ +, not starting with -");
  EXPECT_EQ(InvalidNameError("Nul", InvalidNameError::Why::Device).message(),
            "invalid name \"Nul\": Windows keeps it for a device; choose another");
  EXPECT_EQ(makeError<AmbiguousNameError>("w", std::vector<std::string>{"work", "work2"}).message(),
            "\"w\" matches several profiles (work, work2); type more characters");
}

// Claude Code's two files and a data folder in one scratch home.
struct Backup : ::testing::Test {
  TempDir tmp;
  Store store{tmp.at("home/.yavhome")};
  std::string creds = tmp.at("home/.claude/.credentials.json");
  std::string config = tmp.at("home/.claude.json");
  std::string backupDir = tmp.at("home/.yavhome/backup");
  std::string copy(const char* name) const {
    return yavtest::readFile(fs::join({backupDir, name}));
  }
  bool copied(const char* name) const { return yavtest::fileExists(fs::join({backupDir, name})); }
};

constexpr const char* kLogin1 = R"({"claudeAiOauth":{"accessToken":"first"}})";
constexpr const char* kLogin2 = R"({"claudeAiOauth":{"accessToken":"second"}})";

TEST_F(Backup, CopiesBothFilesOnceAndNeverAgain) {
  put(creds, kLogin1);
  put(config, "first config");
  ASSERT_FALSE(store.backupOnce({creds, config}));
  EXPECT_EQ(copy(".credentials.json"), kLogin1);
  EXPECT_EQ(copy(".claude.json"), "first config");
  expectMode(backupDir, 0700);
  expectMode(fs::join({backupDir, ".credentials.json"}), 0600);
  expectMode(fs::join({backupDir, ".claude.json"}), 0600);
  EXPECT_FALSE(yavtest::fileExists(tmp.at("home/.yavhome/backup.partial")));

  put(creds, kLogin2);
  put(config, "second config");
  ASSERT_FALSE(store.backupOnce({creds, config}));
  EXPECT_EQ(copy(".credentials.json"), kLogin1);
  EXPECT_EQ(copy(".claude.json"), "first config");
}

TEST_F(Backup, AMissingSourceIsNotMadeUpForLater) {
  put(creds, kLogin1);
  ASSERT_FALSE(store.backupOnce({creds, config}));
  EXPECT_EQ(copy(".credentials.json"), kLogin1);
  EXPECT_FALSE(copied(".claude.json"));

  put(config, "config");
  ASSERT_FALSE(store.backupOnce({creds, config}));
  EXPECT_FALSE(copied(".claude.json"));
}

// A backup that failed halfway, or that would hold a damaged login, is not
// a backup: a later run with whole files makes it.
TEST_F(Backup, WaitsForWholeCopiesOfAWholeLogin) {
  put(config, "config");
  for (const char* damaged : {"", "  \n", "not json", "null", R"({"claudeAiOauth":{"acc)"}) {
    SCOPED_TRACE(damaged);
    put(creds, damaged);
    ASSERT_FALSE(store.backupOnce({creds, config}));
    EXPECT_FALSE(yavtest::fileExists(backupDir));
  }
  // What a killed run left in the making is started afresh.
  yavtest::makeDirs(tmp.at("home/.yavhome/backup.partial/.claude.json"));
  put(fs::join({tmp.at("home/.yavhome/backup.partial"), "stray"}), "left by a killed run");
  put(creds, kLogin1);
  ASSERT_FALSE(store.backupOnce({creds, config}));
  EXPECT_EQ(copy(".credentials.json"), kLogin1);
  EXPECT_EQ(copy(".claude.json"), "config");
  EXPECT_FALSE(copied("stray"));
  EXPECT_FALSE(yavtest::fileExists(tmp.at("home/.yavhome/backup.partial")));
}

TEST_F(Backup, AnythingAtTheBackupPathCountsAsDone) {
  put(creds, "creds");
  put(config, "config");
  for (bool asFile : {false, true}) {
    SCOPED_TRACE(asFile ? "file" : "folder");
    TempDir other;
    Store s(other.path());
    std::string at = fs::join({other.path(), "backup"});
    if (asFile) {
      put(at, "mine");
    } else {
      yavtest::makeDirs(at);
    }
    EXPECT_FALSE(s.backupOnce({creds, config}));
    if (asFile) {
      EXPECT_EQ(yavtest::readFile(at), "mine");
    } else {
      EXPECT_FALSE(yavtest::fileExists(fs::join({at, ".credentials.json"})));
      EXPECT_FALSE(yavtest::fileExists(fs::join({at, ".claude.json"})));
    }
  }
}

TEST_F(Backup, UnreadableSourceIsAnError) {
  yavtest::makeDirs(creds);  // a folder where the file should be
  EXPECT_TRUE(store.backupOnce({creds, config}));
  EXPECT_FALSE(copied(".credentials.json"));
}

TEST(DefaultStore, LivesInTheHomeFolder) {
  {
    yavtest::ScopedEnv home(yavtest::homeVariable(), "/users/ann");
    auto [store, err] = defaultStore();
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(store.root(), fs::join({"/users/ann", ".yavhome"}));
    EXPECT_EQ(store.profileDir("w"), fs::join({"/users/ann", ".yavhome", "profiles", "w"}));
  }
  yavtest::ScopedEnv home(yavtest::homeVariable(), std::nullopt);
  auto [store, err] = defaultStore();
  EXPECT_TRUE(err);
}

}  // namespace
}  // namespace yav::profile
