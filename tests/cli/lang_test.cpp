// The language command, run as the real program in a scratch home folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using yavtest::RunResult;

const std::string kViFile = "{\n  \"language\": \"vi\"\n}\n";
const std::string kEnFile = "{\n  \"language\": \"en\"\n}\n";
const std::string kEmptyFile = "{}\n";

// A home folder of its own per test, so nothing leaks between runs and the
// user's real settings are never touched.
class LangCommand : public ::testing::Test {
 protected:
  std::string at(const std::string& rel) const { return home_.at(rel); }
  std::string settings() const { return at(".yavhome/config.json"); }

  void saveSettings(const std::string& content) {
    yavtest::makeDirs(home_.at(".yavhome"));
    yavtest::writeFile(settings(), content);
  }

  // No locale variables unless a test gives them: the system reads as English.
  RunResult run(const std::vector<std::string>& args,
                std::map<std::string, std::string> env = {}) const {
    env["HOME"] = home_.path();
    env["USERPROFILE"] = home_.path();
    return yavtest::runYav({args, env, "", {}});
  }

 private:
  yavtest::TempDir home_;
};

TEST_F(LangCommand, StatusReportsLanguageAndWhereItCameFrom) {
  struct Case {
    const char* what;
    std::optional<std::string> saved;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"English system", {}, {}, {"lang"}, "Language: English (en), detected from the system\n"},
      {"empty argument",
       {},
       {},
       {"lang", ""},
       "Language: English (en), detected from the system\n"},
      {"alias", {}, {}, {"language"}, "Language: English (en), detected from the system\n"},
      {"YAV_LANG locale name",
       {},
       {{"YAV_LANG", "vi_VN.UTF-8"}},
       {"lang"},
       "Ngôn ngữ: Tiếng Việt (vi), đặt bằng biến môi trường YAV_LANG\n"},
      {"saved choice", kViFile, {}, {"lang"}, "Ngôn ngữ: Tiếng Việt (vi), đặt bằng 'yav lang'\n"},
      {"saved choice read through Parse",
       "{\"Language\": \"VI \"}",
       {},
       {"lang"},
       "Ngôn ngữ: Tiếng Việt (vi), đặt bằng 'yav lang'\n"},
      {"unknown saved choice falls back",
       "{\"language\": \"fr\"}",
       {},
       {"lang"},
       "Language: English (en), detected from the system\n"},
      {"YAV_LANG over the saved choice",
       kViFile,
       {{"YAV_LANG", "en"}},
       {"lang"},
       "Language: English (en), set by the YAV_LANG environment variable\n"},
      {"YAV_LANG that is no language",
       kViFile,
       {{"YAV_LANG", "de"}},
       {"lang"},
       "Ngôn ngữ: Tiếng Việt (vi), đặt bằng 'yav lang'\n"},
      // Start-up ignores a damaged file; only changing the choice refuses it.
      {"damaged settings", "{", {}, {"lang"}, "Language: English (en), detected from the system\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.saved) saveSettings(*c.saved);
    RunResult r = run(c.args, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.err, "");
    if (c.saved) {
      EXPECT_EQ(yavtest::readFile(settings()), *c.saved);
    } else {
      EXPECT_FALSE(yavtest::fileExists(settings()));
    }
    std::remove(settings().c_str());
  }
}

TEST_F(LangCommand, ChangingTheChoiceSavesItAndSpeaksTheNewLanguage) {
  struct Case {
    const char* what;
    std::optional<std::string> saved;
    std::map<std::string, std::string> env;
    std::string arg;
    std::string wantOut;
    std::string wantFile;
  };
  const Case cases[] = {
      {"vi on an English system", {}, {}, "vi", "Đã chuyển ngôn ngữ sang Tiếng Việt.\n", kViFile},
      {"YAV_LANG keeps English",
       {},
       {{"YAV_LANG", "en"}},
       "vi",
       "Language set to Tiếng Việt.\nNote: YAV_LANG=en overrides this setting.\n",
       kViFile},
      {"YAV_LANG that is no language",
       {},
       {{"YAV_LANG", "de"}},
       "vi",
       "Đã chuyển ngôn ngữ sang Tiếng Việt.\n",
       kViFile},
      {"name", {}, {}, "Vietnamese", "Đã chuyển ngôn ngữ sang Tiếng Việt.\n", kViFile},
      {"locale name", {}, {}, "vi-VN", "Đã chuyển ngôn ngữ sang Tiếng Việt.\n", kViFile},
      {"blanks around", {}, {}, " VI ", "Đã chuyển ngôn ngữ sang Tiếng Việt.\n", kViFile},
      {"back to English", kViFile, {}, "English", "Language set to English.\n", kEnFile},
      {"en-US", kViFile, {}, "en-US", "Language set to English.\n", kEnFile},
      {"other members are dropped",
       "{\"theme\": \"dark\", \"language\": \"en\"}",
       {},
       "vi",
       "Đã chuyển ngôn ngữ sang Tiếng Việt.\n",
       kViFile},
      {"auto in any case",
       kViFile,
       {},
       "AUTO",
       "The language now follows the system: English.\n",
       kEmptyFile},
      {"auto with no file yet",
       {},
       {},
       "auto",
       "The language now follows the system: English.\n",
       kEmptyFile},
      // The note shows the variable as the user wrote it, blanks included.
      {"auto while YAV_LANG decides",
       kEnFile,
       {{"YAV_LANG", " vi "}},
       "Auto",
       "Ngôn ngữ giờ tự theo hệ thống: English.\n"
       "Lưu ý: biến YAV_LANG= vi  đang được ưu tiên hơn thiết lập này.\n",
       kEmptyFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.saved) saveSettings(*c.saved);
    RunResult r = run({"lang", c.arg}, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.wantOut);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(yavtest::readFile(settings()), c.wantFile);
    EXPECT_FALSE(yavtest::fileExists(settings() + ".yav.tmp"));
    std::remove(settings().c_str());
  }
}

TEST_F(LangCommand, SavedChoiceAppliesToLaterRuns) {
  ASSERT_EQ(run({"lang", "vi"}).status, 0);
  if (!yavtest::kWindows) {
    EXPECT_EQ(yavtest::fileMode(at(".yavhome")), 0700u);
    EXPECT_EQ(yavtest::fileMode(settings()), 0600u);
  }
  EXPECT_EQ(run({"lang"}).out, "Ngôn ngữ: Tiếng Việt (vi), đặt bằng 'yav lang'\n");

  // Already in the language that follows from the new choice.
  EXPECT_EQ(run({"lang", "auto"}).out, "The language now follows the system: English.\n");
  EXPECT_EQ(run({"lang"}).out, "Language: English (en), detected from the system\n");
}

TEST_F(LangCommand, RefusalsLeaveTheSettingsAlone) {
  struct Case {
    const char* what;
    std::optional<std::string> saved;
    std::string arg;
    std::string wantErr;  // after "yav: "; "" for the damaged-file error
  };
  const Case cases[] = {
      {"unknown language", {}, "fr", "Unknown language \"fr\"; use en, vi or auto"},
      {"auto with a blank", {}, " auto", "Unknown language \" auto\"; use en, vi or auto"},
      {"locale without a language", kEnFile, "C.UTF-8",
       "Unknown language \"C.UTF-8\"; use en, vi or auto"},
      // In the language that applied before the command.
      {"unknown language, Vietnamese before", kViFile, "fr",
       "Ngôn ngữ \"fr\" không hợp lệ; dùng en, vi hoặc auto"},
      {"damaged settings", "{\"language\": ", "en", ""},
      {"empty settings file", "", "vi", ""},
      {"number in the settings", "{\"language\": 1}", "auto", ""},
      // The file is read first: a damaged one is reported even for a bad argument.
      {"damaged settings and unknown language", "[", "fr", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.saved) saveSettings(*c.saved);
    RunResult r = run({"lang", c.arg});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    if (!c.wantErr.empty()) {
      EXPECT_EQ(r.err, "yav: " + c.wantErr + "\n");
    } else {
      EXPECT_EQ(r.err.rfind("yav: " + settings() + ": invalid JSON: ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    if (c.saved) {
      EXPECT_EQ(yavtest::readFile(settings()), *c.saved);
    } else {
      EXPECT_FALSE(yavtest::fileExists(settings()));
    }
    std::remove(settings().c_str());
  }
}

// How the system language is found differs by platform; on POSIX it is the
// locale variables, which the child here gets only when a test gives them.
TEST_F(LangCommand, FollowsTheLocaleOfThePosixSystem) {
  if (yavtest::kWindows) GTEST_SKIP() << "the Windows system language comes from Windows itself";
  const std::map<std::string, std::string> vi = {{"LANG", "vi_VN.UTF-8"}};
  EXPECT_EQ(run({"lang"}, vi).out, "Ngôn ngữ: Tiếng Việt (vi), tự nhận theo hệ thống\n");
  EXPECT_EQ(run({"lang"}, {{"LC_ALL", "C"}, {"LANG", "vi_VN.UTF-8"}}).out,
            "Language: English (en), detected from the system\n");

  saveSettings(kEnFile);
  EXPECT_EQ(run({"lang"}, vi).out, "Language: English (en), set with 'yav lang'\n");
  EXPECT_EQ(run({"lang", "auto"}, vi).out, "Ngôn ngữ giờ tự theo hệ thống: Tiếng Việt.\n");
  EXPECT_EQ(yavtest::readFile(settings()), kEmptyFile);
}

}  // namespace
