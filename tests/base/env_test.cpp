/*
 * Checks how environment variables are read and how the home folder is found from them. An unset
 * variable reads as an empty string, while homeDir turns an unset or empty home variable into an
 * error with the platform's own wording.
 */
#include "base/env.hpp"

#include <gtest/gtest.h>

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
