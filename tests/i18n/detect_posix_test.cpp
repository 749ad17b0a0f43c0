#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "i18n/i18n.hpp"

namespace yav::i18n {
namespace {

// The three locale variables, restored after each test so the rest of the
// run sees the environment it started with.
class DetectPosix : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* v = ::getenv(kNames[i]);
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) apply(kNames[i], saved_[i]);
  }
  static void apply(const char* name, const std::optional<std::string>& v) {
    if (v) {
      ::setenv(name, v->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  std::optional<std::string> saved_[3];
};

TEST_F(DetectPosix, FirstNonEmptyVariableDecides) {
  using V = std::optional<std::string>;
  struct Case {
    const char* what;
    V lcAll, lcMessages, lang;
    Lang want;
    bool ok;
  };
  const Case cases[] = {
      {"nothing set", {}, {}, {}, "", false},
      {"all empty", "", "", "", "", false},
      {"LANG alone", {}, {}, "vi_VN.UTF-8", VI, true},
      {"LC_MESSAGES before LANG", {}, "en_US.UTF-8", "vi_VN.UTF-8", EN, true},
      {"LC_ALL before both", "vi_VN", "en_US", "en_US", VI, true},
      {"empty LC_ALL is skipped", "", {}, "vi", VI, true},
      {"empty LC_MESSAGES is skipped", {}, "", "vi_VN", VI, true},
      // A stated locale that is not Vietnamese still counts as an answer.
      {"C locale", {}, {}, "C.UTF-8", EN, true},
      {"other language", "de_DE.UTF-8", {}, "vi_VN", EN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apply("LC_ALL", c.lcAll);
    apply("LC_MESSAGES", c.lcMessages);
    apply("LANG", c.lang);
    Parsed p = detectSystem();
    EXPECT_EQ(p.lang, c.want);
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(detect(), c.ok ? c.want : EN);
  }
}

}  // namespace
}  // namespace yav::i18n
