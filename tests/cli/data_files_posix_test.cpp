// yav's own data files, and Claude Code's, that are no files at all: a FIFO
// in their place must never make a command wait, least of all the status
// line, which Claude Code runs after every message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "support/claude_home.hpp"

namespace {

using yavtest::Login;
using yavtest::makeLogin;
using yavtest::RunResult;

class DataFiles : public yavtest::ClaudeHome {};

TEST_F(DataFiles, AFifoInPlaceOfAFileIsNeverWaitedFor) {
  Login home1 = makeLogin("home");
  saveProfile(home1);
  setLive(home1);
  struct Case {
    const char* file;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {".yavhome/usage.json", {"statusline"}, 0},
      {".yavhome/usage.json", {"ls"}, 0},
      {".yavhome/config.json", {"current"}, 0},
      {".claude.json", {"current"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.args[0]);
    const std::string path = home.at(c.file);
    std::string before = yavtest::readFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    RunResult r = yav(c.args, "{\"session_id\": \"s\"}\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err.find(path + ": not a regular file"), std::string::npos) << r.err;
    }
    std::remove(path.c_str());
    if (!before.empty()) yavtest::writeFile(path, before);
  }
}

}  // namespace
