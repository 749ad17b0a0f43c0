#include <windows.h>

#include <gtest/gtest.h>

#include "atomicfile/atomicfile.hpp"
#include "base/fs.hpp"
#include "base/win.hpp"
#include "support/support.hpp"

namespace {

using yav::win::narrow;
using yav::win::widen;

TEST(Win, WidenAndNarrowRoundTripAndReplaceWhatIsBroken) {
  const std::string valid = "ascii v\xC3\xA0 l\xE1\xBB\x87 \xE2\x94\x80 \xF0\x9F\x98\x80";
  EXPECT_EQ(widen(valid), L"ascii v\u00E0 l\u1EC7 \u2500 \U0001F600");
  EXPECT_EQ(narrow(widen(valid)), valid);

  const std::pair<std::string, std::wstring> broken[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
      {"\xC3", L"\uFFFD"},                      // cut off
      {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xE2\x94"
       "x",
       L"\uFFFD\uFFFDx"},
  };
  for (const auto& [in, want] : broken) EXPECT_EQ(widen(in), want) << in;

  const std::pair<std::wstring, std::string> halves[] = {
      {std::wstring(1, 0xD83D), "\xEF\xBF\xBD"},
      {std::wstring{0xDE00, L'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::wstring{L'a', 0xD83D, L'b'},
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& [in, want] : halves) EXPECT_EQ(narrow(in), want);
}

TEST(Win, FileTimesAreInstantsEitherSideOf1970) {
  struct Case {
    unsigned long long ticks;  // 100 ns since 1601-01-01
    std::int64_t sec;
    std::int32_t nsec;
  };
  for (const Case& c : {
           Case{116444736000000000ULL, 0, 0}, Case{116444736000000001ULL, 0, 100},
           // Before 1970 the nanoseconds still count forward from the second.
           Case{116444735999999999ULL, -1, 999999900}, Case{0, -11644473600LL, 0},
           Case{133801632000000000ULL, 1735689600, 0},  // 2025-01-01T00:00:00Z
       }) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(c.ticks & 0xFFFFFFFF);
    ft.dwHighDateTime = static_cast<DWORD>(c.ticks >> 32);
    yav::timeutil::Time t = yav::win::fromFileTime(ft);
    EXPECT_EQ(t.sec, c.sec) << c.ticks;
    EXPECT_EQ(t.nsec, c.nsec) << c.ticks;
    FILETIME back = yav::win::toFileTime(t);
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime) << c.ticks;
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime) << c.ticks;
  }
}

TEST(Win, ErrorsCarryTheSystemMessage) {
  // The wording is the system's own (Wine words it differently); what counts
  // is one clean line in the "op path: reason" frame.
  const std::string text = yav::win::errorText(ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text, yav::win::errorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(yav::win::errorText(0x2FFFFFFF), "winapi error #805306367");

  yav::Error err = yav::win::pathError("open", "C:\\x", ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(err.message(), "open C:\\x: " + text);
  const std::pair<unsigned long, bool> kinds[] = {{ERROR_FILE_NOT_FOUND, true},
                                                  {ERROR_PATH_NOT_FOUND, true},
                                                  {ERROR_BAD_NETPATH, true},
                                                  {ERROR_ACCESS_DENIED, false},
                                                  {ERROR_SHARING_VIOLATION, false}};
  for (const auto& [code, notExist] : kinds) {
    EXPECT_EQ(yav::isNotExist(yav::win::pathError("open", "x", code)), notExist) << code;
  }
  EXPECT_EQ(yav::win::sysError("CreateProcess", ERROR_FILE_NOT_FOUND).message(),
            "CreateProcess: " + yav::win::errorText(ERROR_FILE_NOT_FOUND));
}

TEST(Win, LongPathsWork) {
  yavtest::TempDir t;
  std::string deep = t.path();
  while (deep.size() < 300) deep += "\\a-rather-long-folder-name";
  EXPECT_EQ(yav::win::widenPath(deep).rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(yav::win::widenPath("C:\\short"), L"C:\\short");

  ASSERT_FALSE(yav::fs::mkdirAll(deep, 0700));
  const std::string file = deep + "\\creds.json";
  ASSERT_FALSE(yav::atomicfile::write(file, "secret", 0600));
  auto [data, err] = yav::fs::readFile(file);
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(data, "secret");
  EXPECT_FALSE(yav::fs::removeAll(t.path() + "\\a-rather-long-folder-name"));
  EXPECT_FALSE(yav::fs::exists(deep));
}

TEST(Win, NamesAreUnicode) {
  yavtest::TempDir t;
  const std::string dir = t.path() + "\\ti\xE1\xBA\xBFng vi\xE1\xBB\x87t";
  ASSERT_FALSE(yav::fs::mkdirAll(dir, 0700));
  ASSERT_FALSE(yav::atomicfile::write(dir + "\\h\xC3\xB3.json", "x", 0600));
  auto [entries, err] = yav::fs::readDir(dir);
  ASSERT_FALSE(err);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "h\xC3\xB3.json");
}

}  // namespace
