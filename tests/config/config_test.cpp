#include "config/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/support.hpp"

namespace yav::config {
namespace {

using yavtest::TempDir;

const char kViFile[] = "{\n  \"language\": \"vi\"\n}\n";

TEST(ConfigSave, WritesTheExactLayout) {
  struct Case {
    std::string language;
    std::string want;
  };
  const Case cases[] = {
      {"vi", kViFile},
      {"en", "{\n  \"language\": \"en\"\n}\n"},
      {"", "{}\n"},
      // Never stored by the front end, but it must still come out as JSON.
      {"a\"b\\c\n", "{\n  \"language\": \"a\\\"b\\\\c\\n\"\n}\n"},
  };
  TempDir dir;
  std::string path = dir.at("config.json");
  for (const Case& c : cases) {
    SCOPED_TRACE("language \"" + c.language + "\"");
    ASSERT_FALSE(save(path, {c.language}));
    EXPECT_EQ(yavtest::readFile(path), c.want);
    auto [back, err] = load(path);
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(back.language, c.language);
  }
  EXPECT_EQ(std::string(kViFile).size(), 23u);
  EXPECT_FALSE(yavtest::fileExists(path + ".yav.tmp"));
}

TEST(ConfigSave, CreatesMissingFoldersPrivately) {
  TempDir dir;
  std::string home = dir.at(".yavhome");
  std::string path = dir.at(".yavhome/sub/config.json");
  ASSERT_FALSE(save(path, {"vi"}));
  EXPECT_EQ(yavtest::readFile(path), kViFile);
  if (yavtest::kHasModes) {
    EXPECT_EQ(yavtest::fileMode(home), 0700u);
    EXPECT_EQ(yavtest::fileMode(dir.at(".yavhome/sub")), 0700u);
    EXPECT_EQ(yavtest::fileMode(path), 0600u);
  }
}

TEST(ConfigSave, FailsWhenTheFolderCannotBeMade) {
  TempDir dir;
  yavtest::writeFile(dir.at("blocker"), "x");
  EXPECT_TRUE(save(dir.at("blocker/config.json"), {"vi"}));
  EXPECT_EQ(yavtest::readFile(dir.at("blocker")), "x");
}

TEST(ConfigLoad, MissingFileIsAnEmptyChoice) {
  TempDir dir;
  auto [cfg, err] = load(dir.at("nowhere/config.json"));
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(cfg.language, "");
}

TEST(ConfigLoad, ReadsTheLanguageLeniently) {
  struct Case {
    const char* what;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {"null", "null", ""},
      {"null with blanks", " \n null \n", ""},
      {"empty object", "{}", ""},
      {"member null", "{\"language\": null}", ""},
      {"other case, other members",
       "{\"theme\": \"dark\", \"Language\": \"vi\", \"n\": [1, {\"language\": 5}]}", "vi"},
      {"upper case", "{\"LANGUAGE\": \"en\"}", "en"},
      {"stored untrimmed", "{\"language\": \"VI \"}", "VI "},
      {"stored unchecked", "{\"language\": \"fr\"}", "fr"},
      {"escapes decoded", "{\"language\": \"v\\u0069\"}", "vi"},
      {"exact spelling wins after", "{\"language\": \"vi\", \"LANGUAGE\": \"en\"}", "vi"},
      {"exact spelling wins before", "{\"LANGUAGE\": \"en\", \"language\": \"vi\"}", "vi"},
      {"null does not clear", "{\"Language\": \"vi\", \"language\": null}", "vi"},
      {"repeated member, last wins", "{\"language\": \"en\", \"language\": \"vi\"}", "vi"},
  };
  TempDir dir;
  std::string path = dir.at("config.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yavtest::writeFile(path, c.content);
    auto [cfg, err] = load(path);
    EXPECT_FALSE(err) << err.message();
    EXPECT_EQ(cfg.language, c.want);
  }
}

TEST(ConfigLoad, UndecodableFileNamesThePath) {
  struct Case {
    const char* what;
    std::string content;
    std::string filled;  // what was read before the fault
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"only blanks", " \n", ""},
      {"number value", "{\"language\": 5}", ""},
      {"true value", "{\"language\": true}", ""},
      {"object value", "{\"language\": {\"code\": \"vi\"}}", ""},
      {"array top level", "[\"vi\"]", ""},
      {"string top level", "\"vi\"", ""},
      {"truncated", "{\"language\": \"vi\"", ""},
      {"trailing comma", "{\"language\": \"vi\",}", ""},
      {"two values", "{} {}", ""},
      {"bad value after a good one", "{\"Language\": \"vi\", \"language\": 1}", "vi"},
  };
  TempDir dir;
  std::string path = dir.at("config.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yavtest::writeFile(path, c.content);
    auto [cfg, err] = load(path);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind(path + ": invalid JSON: ", 0), 0u) << err.message();
    // The reader's own description stays reachable behind the wrapping.
    EXPECT_TRUE(err.unwrap());
    EXPECT_EQ(cfg.language, c.filled);
  }
}

TEST(ConfigLoad, ReadFailureIsPassedUpUnchanged) {
  TempDir dir;
  // A folder where the file should be: it exists, but cannot be read as one.
  yavtest::makeDirs(dir.at("config.json"));
  auto [cfg, err] = load(dir.at("config.json"));
  ASSERT_TRUE(err);
  EXPECT_NE(asKind<PathError>(err), nullptr) << err.message();
  EXPECT_FALSE(isNotExist(err));
  EXPECT_EQ(err.message().find("invalid JSON"), std::string::npos) << err.message();
  EXPECT_EQ(cfg.language, "");
}

}  // namespace
}  // namespace yav::config
