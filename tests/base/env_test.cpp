#include "base/env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.hpp"

namespace {

using yavtest::ScopedEnv;

#ifdef _WIN32
constexpr const char* kHome = "USERPROFILE";
constexpr const char* kHomeMissing = "%userprofile% is not defined";
#else
constexpr const char* kHome = "HOME";
constexpr const char* kHomeMissing = "$HOME is not defined";
#endif

TEST(Env, GetReadsTheProcessEnvironment) {
  // The value holds UTF-8 sequences of two, three and four bytes; the last is a surrogate pair in
  // Windows' UTF-16.
  ScopedEnv set("YAVTEST_SOME_VAR", "v\xC3\xA0 l\xE1\xBB\x87 \xF0\x9F\x98\x80");
  ScopedEnv unset("YAVTEST_UNSET_VAR", std::nullopt);
  EXPECT_EQ(yav::env::get("YAVTEST_SOME_VAR"), "v\xC3\xA0 l\xE1\xBB\x87 \xF0\x9F\x98\x80");
  EXPECT_EQ(yav::env::get("YAVTEST_UNSET_VAR"), "");
  // Longer than any first guess at the size, within Windows' 32767 limit.
  std::string longValue(20000, 'x');
  ScopedEnv big("YAVTEST_LONG_VAR", longValue);
  std::string got = yav::env::get("YAVTEST_LONG_VAR");
  EXPECT_TRUE(got == longValue) << got.size() << " characters";
}

#ifdef _WIN32
TEST(Env, NamesIgnoreCaseOnWindows) {
  ScopedEnv set("YavTest_Mixed", "1");
  EXPECT_EQ(yav::env::get("YAVTEST_MIXED"), "1");
  EXPECT_EQ(yav::env::get("yavtest_mixed"), "1");
}
#endif

TEST(Env, LookupTellsEmptyFromUnset) {
  ScopedEnv empty("YAVTEST_EMPTY_VAR", "");
  ScopedEnv unset("YAVTEST_UNSET_VAR", std::nullopt);
  EXPECT_EQ(yav::env::lookup("YAVTEST_EMPTY_VAR"), std::optional<std::string>(""));
  EXPECT_EQ(yav::env::lookup("YAVTEST_UNSET_VAR"), std::nullopt);
}

TEST(Env, ListsSplitAsTheSystemReadsThem) {
  struct Case {
    std::string value;
    std::vector<std::string> entries;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\a;;C:\\b", {"C:\\a", "", "C:\\b"}},
      // A folder whose name holds a ';' is quoted; the quotes are no part of it.
      {"\"C:\\x;y\";C:\\z", {"C:\\x;y", "C:\\z"}},
      {".COM;.EXE", {".COM", ".EXE"}},
      {"", {""}},
  };
#else
  const Case cases[] = {
      {"/a::/b", {"/a", "", "/b"}},
      {"/a:", {"/a", ""}},
      // Quotes are letters of a name here.
      {"\"/x\":/y", {"\"/x\"", "/y"}},
      {"", {""}},
  };
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(yav::env::splitList(c.value), c.entries) << c.value;
  }
}

TEST(Env, HomeDir) {
  {
    ScopedEnv home(kHome, "/some/home");
    auto [dir, err] = yav::env::homeDir();
    EXPECT_FALSE(err);
    EXPECT_EQ(dir, "/some/home");
  }
  // Here "" means set but empty and nullopt means not set at all; both must give the same error.
  for (std::optional<std::string> missing :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv home(kHome, missing);
    auto [dir, err] = yav::env::homeDir();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), kHomeMissing);
  }
}

}  // namespace
