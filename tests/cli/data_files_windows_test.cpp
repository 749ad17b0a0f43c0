// Claude Code's files, and yav's, with a folder in their place: Windows
// refuses to open one as a file with no more than "access denied", which
// would send the person looking at permissions; yav says what is there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/claude_home.hpp"
#include "support/files.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;

class DataFiles : public yavtest::ClaudeHome {};

TEST_F(DataFiles, AFolderInPlaceOfAFileIsNamedAsOne) {
  const Login alice = makeLogin("alice");
  saveProfile(alice);
  setLive(alice);
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {".claude.json", {"current"}},
      {".claude.json", {"add", "again"}},
      {".yavhome/profiles/alice/credentials.json", {"alice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.args[0]);
    const std::string path = home.at(c.file);
    const std::string before = yavtest::readFile(path);
    std::remove(path.c_str());
    yavtest::makeDirs(path);
    RunResult r = yav(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find(path + ": Is a folder, not a file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("denied"), std::string::npos) << r.err;
    yavtest::removeAll(path);
    yavtest::writeFile(path, before);
  }
}

}  // namespace
