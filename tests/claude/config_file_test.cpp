#include "claude/config_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "claude/login.hpp"
#include "support/support.hpp"

namespace yav::claude {
namespace {

using yavtest::TempDir;

// A project entry as Claude Code writes it, two spaces a level, at the depth
// of the projects in the config.
std::string project(int n, int history) {
  std::string out = "    \"/home/u/src/p" + std::to_string(n) +
                    "\": {\n      \"allowedTools\": [],\n      \"history\": [\n";
  for (int h = 0; h < history; ++h) {
    out += "        {\n          \"display\": \"step " + std::to_string(h) +
           " of <a&b>\",\n          \"pastedContents\": {}\n        }";
    out += h + 1 < history ? ",\n" : "\n";
  }
  out += "      ],\n      \"lastCost\": 0.125\n    }";
  return out;
}

// The config as Claude Code leaves it: laid out as yav lays it out, but for
// the order of the names.
std::string laidOutConfig(int projects) {
  std::string out =
      "{\n  \"numStartups\": 4,\n  \"oauthAccount\": {\n    \"accountUuid\": \"old\",\n"
      "    \"emailAddress\": \"old@example.com\"\n  },\n  \"projects\": {\n";
  for (int p = 0; p < projects; ++p) out += project(p, 3) + (p + 1 < projects ? ",\n" : "\n");
  return out + "  },\n  \"autoUpdates\": false,\n  \"theme\": \"dark\"\n}\n";
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string nested(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += i % 2 ? "[" : "{\"k\": ";
  out += "\"leaf\"";
  for (int i = depth - 1; i >= 0; --i) out += i % 2 ? "]" : "}";
  return out;
}

// Arrays nested depth deep around one string, laid out as a member of the
// config is: the innermost line is indented 2 * (depth + 1) spaces.
std::string laidOutNested(int depth) {
  std::string open, close;
  for (int d = 1; d <= depth; ++d) {
    open += "[\n" + std::string(static_cast<std::size_t>(2 * (d + 1)), ' ');
    close = "\n" + std::string(static_cast<std::size_t>(2 * d), ' ') + "]" + close;
  }
  return open + "\"leaf\"" + close;
}

struct Case {
  const char* name;
  std::string config;
  // What the writer that laid every member out anew wrote for this config:
  // its length and SHA-256. Any change to how the config is written shows
  // here; the file belongs to Claude Code and the person's own tools.
  std::size_t size;
  const char* digest;
};

std::vector<Case> cases() {
  const std::string laidOut = laidOutConfig(40);
  std::string longString(1 << 20, 'x');
  for (std::size_t i = 0; i < longString.size(); i += 4096)
    longString[i] = '\\', longString[i + 1] = 'n';
  return {
      {"laid out as yav writes it", laidOut, 15565,
       "40680f02e0fb6a14dce59c05875cc879f1a0a36b16aa8b6e0dcb1b7abe7cb64f"},
      {"byte order mark", "\xEF\xBB\xBF" + laidOut, 15568,
       "08b7f10a7913edcfea7e2b894db1cfbf6dcea7dbbc0c9123c4a1c681147ca564"},
      {"CRLF line ends", replaceAll(laidOut, "\n", "\r\n"), 15565,
       "40680f02e0fb6a14dce59c05875cc879f1a0a36b16aa8b6e0dcb1b7abe7cb64f"},
      {"tabs, odd spacing, no final line end",
       "{\t\"b\" :1 ,\"oauthAccount\":{ } ,\n\n \"a\":[ 1,2 , {\"x\" :[ ]}],\"c\":{\"d\":{}}}", 182,
       "2f6a2ecec372fda5d17c8c01da1bd3c15a0df37be89e2195cc373d8e1b213e21"},
      {"one member's indentation one space off",
       replaceAll(laidOut, "\n      \"lastCost\": 0.125\n    }\n  },",
                  "\n       \"lastCost\": 0.125\n    }\n  },"),
       15565, "40680f02e0fb6a14dce59c05875cc879f1a0a36b16aa8b6e0dcb1b7abe7cb64f"},
      {"deep nesting", "{\"deep\": " + nested(1000) + ", \"oauthAccount\": null}", 2010610,
       "b62c5e423726b3917537dfb4650f4bd49ef8139f20b1ebf6f288bc4a231de00b"},
      {"very long strings",
       "{\n  \"long\": \"" + longString +
           "\",\n  \"sep\": \"a\xE2\x80\xA8"
           "b\xE2\x80\xA9"
           "c\xE2\x82\xAC\",\n"
           "  \"oauthAccount\": {}\n}\n",
       1048713, "4d800e8f738130a4ad6a336d65c75da672d2ab4566595b5b5a10d3b28b6ce74d"},
      {"big numbers",
       "{\n  \"a\": 1e400,\n  \"b\": -0.0,\n  \"c\": 123456789012345678901234567890,\n"
       "  \"d\": 1.0E+2,\n  \"e\": [\n    -1e-400,\n    0.1000000000000000055511151231257827\n  "
       "],\n"
       "  \"oauthAccount\": {}\n}\n",
       241, "37f9e394b774a938bfd9cb84b7cc53f2bc26978a96fc52f52fffd0474b9b6ec7"},
      {"repeated names, the last one wins with its name as written",
       "{\n  \"a\": 1,\n  \"oauthAccount\": {},\n  \"a\": [\n    2\n  ],\n  \"\\u0061\": {\n"
       "    \"z\": 3\n  }\n}\n",
       122, "6f3c4e6a90e3308829a7994a890401ee4fbfa3cf28a86525aeec678bda7bdbd1"},
      {"a tab where the indentation has its length",
       replaceAll(laidOut, "\n      \"lastCost\": 0.125\n    }\n  },",
                  "\n    \t \"lastCost\": 0.125\n    }\n  },"),
       15565, "40680f02e0fb6a14dce59c05875cc879f1a0a36b16aa8b6e0dcb1b7abe7cb64f"},
      {"a line separator deep in a laid-out member",
       replaceAll(laidOut, "step 2 of <a&b>", "step 2 of \xE2\x80\xA8<a&b>"), 15805,
       "19b26e80f69c57a62d9fead8cfb6d2d6fbd1aab4e217b531651932453e5a2e62"},
      {"deep nesting, laid out",
       "{\n  \"deep\": " + laidOutNested(300) + ",\n  \"oauthAccount\": {}\n}\n", 182510,
       "03c4990163269c5d6f4736c8358aa700230daa6dbb846b51352f4cdd64918fbf"},
      {"null", "null", 92, "ef79dfbf38626b76c089306bc1efbb385edcc6d3c669d6abb0750a55d7cf54c6"},
      {"empty object with blanks after it", "{}\n\n", 92,
       "ef79dfbf38626b76c089306bc1efbb385edcc6d3c669d6abb0750a55d7cf54c6"},
  };
}

// The config that writing a login with account leaves in place of config.
std::string switchedConfig(const std::string& config, const std::string& account) {
  TempDir tmp;
  yavtest::makeDirs(tmp.at(".claude"));
  Paths paths{tmp.at(".claude/.credentials.json"), tmp.at(".claude.json")};
  yavtest::writeFile(paths.credentials, "old creds");
  yavtest::writeFile(paths.config, config);
  Error err = writeLogin(paths, {"new creds", account});
  EXPECT_FALSE(err) << err.message();
  return yavtest::readFile(paths.config);
}

TEST(ConfigFile, WrittenExactlyAsBefore) {
  const std::string account = "{\"accountUuid\":\"new\",\"emailAddress\":\"new@example.com\"}";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string written = switchedConfig(c.config, account);
    EXPECT_EQ(written.size(), c.size);
    EXPECT_EQ(sha256::hex(written), c.digest);
  }
}

// Claude Code reads its config with JSON.parse, whose names are strings of
// UTF-16 code units: each name is written back as it was read, and members
// merge only where JavaScript's names are the same.
TEST(ConfigFile, NamesReadAsClaudeCodeReadsThem) {
  const std::string account = "{\"accountUuid\":\"new\"}";
  const std::string laidOut = "{\n    \"accountUuid\": \"new\"\n  }";
  struct NameCase {
    const char* name;
    std::string config;
    std::string want;
  };
  const std::vector<NameCase> cases = {
      {"a lone surrogate beside U+FFFD", R"({"a\udc00b": 1, "a\ufffdb": 2, "oauthAccount": {}})",
       "{\n  \"a\\udc00b\": 1,\n  \"a\\ufffdb\": 2,\n  \"oauthAccount\": " + laidOut + "\n}\n"},
      {"damaged bytes, one name to JavaScript and two",
       "{\"x\x80\": 1, \"x\xE2\x80\": 2, \"y\xE2\x80\": 3, \"y\x80\x80\": 4, \"oauthAccount\": {}}",
       "{\n  \"oauthAccount\": " + laidOut +
           ",\n  \"x\xE2\x80\": 2,\n  \"y\xE2\x80\": 3,\n  \"y\x80\x80\": 4\n}\n"},
      {"a surrogate pair written two ways",
       "{\"\\uD83D\\uDE00\": 1, \"\xF0\x9F\x98\x80\": 2, \"oauthAccount\": {}}",
       "{\n  \"oauthAccount\": " + laidOut + ",\n  \"\xF0\x9F\x98\x80\": 2\n}\n"},
      {"the account under escapes, repeated, and a name near it",
       R"({"oauth\u0041ccount": 1, "oauthAccount\udc00": 2, "\u006fauthAccount": {}})",
       "{\n  \"\\u006fauthAccount\": " + laidOut + ",\n  \"oauthAccount\\udc00\": 2\n}\n"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(switchedConfig(c.config, account), c.want);
  }
  // A config yav makes itself writes a lone surrogate as its escape.
  auto [text, err] = encodeJSON(json::decodeObject(R"({"\uDC00": 1, "\ufffd": 2})").value);
  ASSERT_FALSE(err);
  EXPECT_EQ(text, "{\n  \"\\udc00\": 1,\n  \"\xEF\xBF\xBD\": 2\n}\n");
}

}  // namespace
}  // namespace yav::claude
