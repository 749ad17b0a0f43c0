// Session folders that yav finds in a state it did not leave them in: of
// the earlier layout, damaged, named by another path, or with the person's
// settings no longer shared. None of it may cost a token, or stop a command
// that has nothing to do with that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/fs.hpp"
#include "base/text.hpp"
#include "support/claude_home.hpp"

namespace {

using yavtest::fileExists;
using yavtest::Login;
using yavtest::makeDirs;
using yavtest::makeLogin;
using yavtest::readFile;
using yavtest::RunResult;
using yavtest::writeFile;

class SessionFolders : public yavtest::ClaudeHome {
 protected:
  Login mine = makeLogin("home");
  Login work = makeLogin("work");
  Login work2 = makeLogin("work", 2);

  void SetUp() override {
    ClaudeHome::SetUp();
    setLive(mine);
    saveProfile(mine);
    saveProfile(work);
  }

  std::string sessions(const std::string& rel) const { return home.at(".yavhome/sessions/" + rel); }

  RunResult yavWith(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
    yavtest::RunOptions opts = yavtest::yavOptions(home.path(), claude, args);
    for (const auto& [k, v] : env) opts.env[k] = v;
    return yavtest::runYav(opts);
  }

  // The kept copies of credentials whose bytes are these.
  std::vector<std::string> keptHolding(const std::string& credentials) const {
    std::vector<std::string> found;
    const std::string dir = home.at(".yavhome/kept");
    auto [entries, err] = yav::fs::readDir(dir);
    for (const yav::fs::DirEntry& e : entries) {
      std::string path = yav::fs::join({dir, e.name});
      if (readFile(path) == credentials) found.push_back(path);
    }
    return found;
  }
};

// Claude Code's lock for a folder is that folder's name with ".lock": in
// the earlier layout the lock of session x was the session folder of a
// profile called x.lock. Both move down a level, with all their history,
// and each then runs on its own.
TEST_F(SessionFolders, TheEarlierLayoutMovesWithItsHistory) {
  Login x = makeLogin("x"), xlock = makeLogin("xlock");
  saveProfile(x);
  saveProfile(xlock, "x.lock");
  Login x2 = makeLogin("x", 2);
  for (const std::string name : {"x", "x.lock"}) {
    writeFile(sessions(name + "/history.jsonl"), "{\"of\": \"" + name + "\"}\n");
    writeFile(sessions(name + "/.claude.json"), "{}\n");
  }
  // A session of x that ended without its yav: its tokens go home first.
  writeFile(sessions("x/.claude.json"), configOf(x));
  writeFile(sessions("x/.credentials.json"), x2.credentials);

  RunResult r = yav({"ls"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(profileFile("x", "credentials.json")), x2.credentials);
  for (const std::string name : {"x", "x.lock"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(sessions(name + "/claude/history.jsonl")), "{\"of\": \"" + name + "\"}\n");
    EXPECT_FALSE(fileExists(sessions(name + "/history.jsonl")));
    EXPECT_FALSE(fileExists(sessions(name + "/claude/.credentials.json")));
  }

  const std::map<std::string, Login> refreshed = {{"x.lock", makeLogin("xlock", 2)},
                                                  {"x", makeLogin("x", 3)}};
  for (const auto& [name, login] : refreshed) {
    claude.refreshGives(name, login.credentials);
    RunResult run = yav({"run", name, "refresh", name});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
  }
  for (const auto& [name, login] : refreshed) {
    EXPECT_EQ(readFile(profileFile(name, "credentials.json")), login.credentials) << name;
  }
  EXPECT_EQ(claude.configDirs(),
            (std::vector<std::string>{sessions("x/claude"), sessions("x.lock/claude")}));
}

// A move cut off between its two renames is finished by the next run.
TEST_F(SessionFolders, ACutOffMoveIsFinished) {
  writeFile(sessions("work~moving/history.jsonl"), "{}\n");
  RunResult r = yav({"run", "work", "exit", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(sessions("work/claude/history.jsonl")), "{}\n");
  EXPECT_FALSE(fileExists(sessions("work~moving")));
}

// One idle folder that holds tokens yav cannot save into their profile:
// what can be kept is, the folder is named once with what to do, and every
// other command goes on.
TEST_F(SessionFolders, ADamagedFolderKeepsItsTokensAndStopsNothing) {
  struct Case {
    const char* name;
    std::string config;  // the session's config; "" for none
    bool credentialsFolder;
  };
  const Case cases[] = {
      {"empty config", " ", false},
      {"invalid config", "{\"oauthAccount\": ", false},
      {"credentials are a folder", configOf(work), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    yav::fs::removeAll(home.at(".yavhome/sessions"));
    yav::fs::removeAll(home.at(".yavhome/kept"));
    writeFile(sessions("work/claude/.claude.json"), c.config);
    const std::string credentials = sessions("work/claude/.credentials.json");
    if (c.credentialsFolder) {
      writeFile(credentials + "/inside", work2.credentials);
    } else {
      writeFile(credentials, work2.credentials);
    }

    RunResult first = yav({"ls"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find(sessions("work/claude")), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("'yav login work'"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("home"), std::string::npos) << first.out;
    if (c.credentialsFolder) {
      EXPECT_EQ(readFile(credentials + ".damaged/inside"), work2.credentials);
    } else {
      EXPECT_EQ(keptHolding(work2.credentials).size(), 1u);
      EXPECT_NE(first.out.find(keptHolding(work2.credentials).at(0)), std::string::npos);
    }
    // Said once: the folder no longer holds tokens to trip over.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"ls"}, {"current"}, {"work"}, {"home"}}) {
      RunResult next = yav(args);
      EXPECT_EQ(next.status, 0) << args[0] << ": " << next.err;
      EXPECT_EQ(next.out.find(sessions("work/claude")), std::string::npos) << next.out;
    }
    expectProfile("work", work);
  }
}

// A yav inside a session knows it is there however the folder is named:
// a relative path, or (on Windows) other letter case.
TEST_F(SessionFolders, ASessionIsKnownByItsFolderWhateverNamesIt) {
  ASSERT_EQ(yav({"run", "work", "exit", "0"}).status, 0);
  const std::string folder = sessions("work/claude");
  std::vector<std::string> names = {
      std::filesystem::relative(folder, std::filesystem::current_path()).string(),
      folder + (yavtest::kWindows ? "\\." : "/."),
  };
  if (yavtest::kWindows) names.push_back(yav::text::toUpper(folder));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RunResult r = yavWith({"home"}, {{"CLAUDE_CONFIG_DIR", name}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "yav: This terminal runs Claude Code as \"work\" (a yav session); run this "
              "command in another terminal\n");
  }
}

// The person's settings stay shared with every session: by an absolute
// path, even from a relative CLAUDE_CONFIG_DIR, and again after the
// person's file was replaced by a rename (which on Windows breaks the hard
// link a session has). What a session wrote into its own copy is kept.
TEST_F(SessionFolders, SettingsStaySharedAndASessionsOwnCopyIsKept) {
  const std::string mainSettings = home.at(".claude/settings.json");
  writeFile(mainSettings, "{\"model\": \"opus\"}\n");
  const std::string relative =
      std::filesystem::relative(home.at(".claude"), std::filesystem::current_path()).string();
  const std::map<std::string, std::string> env = {{"CLAUDE_CONFIG_DIR", relative}};
  writeFile(home.at(".claude/.claude.json"), configOf(mine));
  writeFile(home.at(".claude/.credentials.json"), mine.credentials);
  ASSERT_EQ(yavWith({"run", "work", "exit", "0"}, env).status, 0);
  const std::string shared = sessions("work/claude/settings.json");
  EXPECT_TRUE(yav::fs::sameFile(shared, mainSettings));

  // The person's file replaced by a rename, as an editor or yav's own
  // statusline --install does it.
  writeFile(mainSettings + ".new", "{\"model\": \"sonnet\"}\n");
  ASSERT_FALSE(yav::fs::rename(mainSettings + ".new", mainSettings));
  const bool broken = !yav::fs::sameFile(shared, mainSettings);
  EXPECT_EQ(broken, yavtest::kWindows);
  if (broken) writeFile(shared, "{\"model\": \"written in the session\"}\n");
  ASSERT_EQ(yavWith({"run", "work", "exit", "0"}, env).status, 0);
  EXPECT_TRUE(yav::fs::sameFile(shared, mainSettings));
  EXPECT_EQ(readFile(shared), "{\"model\": \"sonnet\"}\n");
  if (broken) {
    EXPECT_EQ(readFile(shared + ".session"), "{\"model\": \"written in the session\"}\n");
  }
}

}  // namespace
