#include "install/pathlist.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yav::install {
namespace {

TEST(PathList, SplitDropsEmptyEntriesAndKeepsTheRestVerbatim) {
  struct Case {
    std::string list;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {";;", {}},
      {"a;;b;", {"a", "b"}},
      {";a", {"a"}},
      {" a ; b", {" a ", " b"}},
      {"\"C:\\Program Files\\x\";%LOCALAPPDATA%\\y",
       {"\"C:\\Program Files\\x\"", "%LOCALAPPDATA%\\y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitPath(c.list), c.want) << "list: " << c.list;
  }
}

TEST(PathList, SameEntryIgnoresTrailingSeparatorsAndCaseOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"C:\\Tools\\", "c:\\tools", true},
      {"C:\\Tools\\/\\//", "C:\\Tools", true},
      {"C:\\", "c:", true},
      {"C:\\Users\\ÉVA\\bin", "c:\\users\\éva\\bin", true},
      {"C:\\Tools ", "C:\\Tools", false},
      {"%LOCALAPPDATA%\\Programs\\yav", "C:\\Users\\u\\AppData\\Local\\Programs\\yav", false},
      {"C:\\Tools\\.", "C:\\Tools", false},
      {"C:/Tools", "C:\\Tools", false},
      {"\"C:\\Tools\"", "C:\\Tools", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(samePathEntry(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(samePathEntry(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

struct EditCase {
  std::string list;
  std::string dir;
  std::string want;
  bool changed;
};

TEST(PathList, AddAppendsOnlyAMissingFolder) {
  const std::vector<EditCase> cases = {
      {"a;;b;", "c", "a;b;c", true},
      {"", "C:\\x", "C:\\x", true},
      {";;", "c", "c", true},
      {"a;C:\\Tools;b", "c:\\tools\\", "a;C:\\Tools;b", false},
      {"a;C:\\Tools\\;;b;", "C:\\TOOLS", "a;C:\\Tools\\;;b;", false},
      {"a;b", "C:\\new dir\\", "a;b;C:\\new dir\\", true},
  };
  for (const auto& c : cases) {
    PathEdit got = addPathEntry(c.list, c.dir);
    EXPECT_EQ(got.text, c.want) << c.list << " + " << c.dir;
    EXPECT_EQ(got.changed, c.changed) << c.list << " + " << c.dir;
  }
}

TEST(PathList, RemoveDropsEveryMatchingEntry) {
  const std::vector<EditCase> cases = {
      {"a;c;b;c", "c", "a;b", true},
      {"a;;b", "c", "a;;b", false},
      {"c", "c", "", true},
      {";C:\\Tools\\;a;c:\\tools;;", "C:\\Tools", "a", true},
      {"C:\\Tools ;a", "C:\\Tools", "C:\\Tools ;a", false},
      {"", "c", "", false},
  };
  for (const auto& c : cases) {
    PathEdit got = removePathEntry(c.list, c.dir);
    EXPECT_EQ(got.text, c.want) << c.list << " - " << c.dir;
    EXPECT_EQ(got.changed, c.changed) << c.list << " - " << c.dir;
  }
}

}  // namespace
}  // namespace yav::install
