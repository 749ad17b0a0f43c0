// The help screens: exact layout in both languages, bold headings, the
// `help` command, and the same screens from the built binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "cli/app.hpp"
#include "cli/help.hpp"
#include "support/support.hpp"

namespace yav::cli {
namespace {

struct HelpHarness {
  io::StringSink out;
  App app;
  explicit HelpHarness(const i18n::Lang& lang = i18n::EN, bool color = false) {
    app.out = &out;
    app.lang = lang;
    app.color = color;
  }
  std::string general() {
    app.printHelp();
    return out.str();
  }
  std::string of(const char* name) {
    app.printCommandHelp(*findCommand(name));
    return out.str();
  }
};

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t start = 0;
  for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1) {
    v.push_back(s.substr(start, nl - start));
  }
  if (start < s.size()) v.push_back(s.substr(start));
  return v;
}

std::string withoutBold(std::string s) {
  for (const char* seq : {"\x1b[1m", "\x1b[0m"}) {
    for (std::size_t p; (p = s.find(seq)) != std::string::npos;) s.erase(p, 4);
  }
  return s;
}

const char* const kGeneralEN =
    "yav - switch Claude Code (CLI and VS Code) between saved accounts\n"
    "\n"
    "USAGE\n"
    "  yav                           Open the account menu\n"
    "  yav <name>                    Switch to a saved account\n"
    "  yav <command> [argument]      Run a command\n"
    "\n"
    "ACCOUNT COMMANDS\n"
    "  use <name>                    Switch to a saved account\n"
    "  ls, list [--json|--names]     List saved accounts\n"
    "  current, whoami [--json]      Show the active account\n"
    "  add, save [name]              Save the logged-in account as a profile\n"
    "  next [--auto]                 Switch to the saved account with the most room\n"
    "  auto [on|off] [--at N]        Move on to the account with the most room when one runs "
    "out\n"
    "  rm, remove <name>             Delete a saved account\n"
    "\n"
    "SESSION COMMANDS\n"
    "  run <name> [args...]          Run Claude Code as a saved account, in this terminal only\n"
    "  shell <name>                  Open a shell whose Claude Code uses a saved account\n"
    "\n"
    "AUTHENTICATION COMMANDS\n"
    "  login [email]                 Log in to a new account and save it\n"
    "  logout                        Log out of the active account and delete its profile\n"
    "\n"
    "SETUP COMMANDS\n"
    "  install                       Install yav for the current user\n"
    "  uninstall                     Remove yav from this computer\n"
    "  lang, language [en|vi|auto]   Show or change the display language\n"
    "  statusline [--install]        Show the account and its usage in Claude Code's status line\n"
    "  completion <shell>            Print a tab-completion script for a shell\n"
    "\n"
    "OTHER COMMANDS\n"
    "  help [command]                Show help for yav or for a command\n"
    "  version                       Show the version\n"
    "\n"
    "FLAGS\n"
    "  -h, --help                    Show help\n"
    "  -v, --version                 Show the version\n"
    "\n"
    "EXAMPLES\n"
    "  yav                           Pick an account from the menu\n"
    "  yav alice                     Switch to alice@example.com\n"
    "  yav login bob@example.com     Log in and save a new account\n"
    "  yav ls                        List saved accounts\n"
    "  yav lang vi                   Show yav in Vietnamese\n"
    "\n"
    "Run 'yav help <command>' or 'yav <command> --help' for details on a command.\n";

const char* const kListHelpEN =
    "List saved accounts\n"
    "\n"
    "USAGE\n"
    "  yav ls [--json|--names]\n"
    "\n"
    "ALIASES\n"
    "  list\n"
    "\n"
    "DESCRIPTION\n"
    "  Shows a table of saved accounts with profile name, email, plan and login expiration "
    "date. * marks the active account.\n"
    "  --json prints the same as one JSON document for scripts (see the README); --names prints "
    "the profile names alone, one a line.\n"
    "\n"
    "EXAMPLES\n"
    "  yav ls\n"
    "  yav ls --json   For scripts: one JSON document\n"
    "\n";

TEST(HelpScreens, GeneralHelpInEnglish) {
  EXPECT_EQ(HelpHarness().general(), kGeneralEN);
}

TEST(HelpScreens, GeneralHelpInVietnameseSharesOneColumn) {
  std::string text = HelpHarness(i18n::VI).general();
  std::vector<std::string> ls = lines(text);
  ASSERT_GT(ls.size(), 3u);
  EXPECT_EQ(ls[0], "yav - chuyển Claude Code (CLI và VS Code) giữa các tài khoản đã lưu");
  EXPECT_EQ(ls.back(), "Xem chi tiết từng lệnh: 'yav help <lệnh>' hoặc 'yav <lệnh> --help'.");
  EXPECT_EQ(text.back(), '\n');

  // Every described line has its description at code point 32 (2 + 27 + 3),
  // whatever the byte length of the Vietnamese label in front of it.
  int described = 0;
  for (const std::string& l : ls) {
    if (!l.starts_with("  ")) continue;
    std::size_t gap = l.find("   ", 2);
    if (gap == std::string::npos) continue;
    std::size_t desc = l.find_first_not_of(' ', gap);
    EXPECT_EQ(text::runeCount(l.substr(0, desc)), 32u) << l;
    ++described;
  }
  EXPECT_EQ(described, 3 + 18 + 2 + 5);

  for (const char* want : {
           "CÁCH DÙNG",
           "  yav <tên>                     Chuyển sang một tài khoản đã lưu",
           "  yav <lệnh> [tham số]          Chạy một lệnh",
           "  use <tên>                     Chuyển sang tài khoản đã lưu",
           "  rm, remove <tên>              Xóa tài khoản đã lưu",
           "  -h, --help                    Xem hướng dẫn",
           "  yav lang en                   Hiển thị yav bằng tiếng Anh",
       }) {
    EXPECT_NE(std::find(ls.begin(), ls.end(), want), ls.end()) << want;
  }
  EXPECT_EQ(text.find("yav lang vi "), std::string::npos);
}

TEST(HelpScreens, CommandHelpOfLsUseAndLang) {
  EXPECT_EQ(HelpHarness().of("ls"), kListHelpEN);

  // `use` has a second usage line, no aliases, and a three-line description.
  EXPECT_EQ(HelpHarness().of("use"),
            "Switch to a saved account\n"
            "\n"
            "USAGE\n"
            "  yav use <name>\n"
            "  yav <name>\n"
            "\n"
            "DESCRIPTION\n"
            "  Saves the current account's latest tokens to its profile, then makes Claude Code "
            "use the chosen profile.\n"
            "  You can also run 'yav <name>', and a unique prefix of the name is enough "
            "(case-insensitive).\n"
            "  Claude Code sessions that are running use the new account from their next "
            "message.\n"
            "\n"
            "EXAMPLES\n"
            "  yav use alice@example.com   Full name\n"
            "  yav alice                   Short form with a prefix\n"
            "\n");

  // The notes line up behind the longest example, "yav lang auto".
  EXPECT_EQ(HelpHarness(i18n::VI).of("lang"),
            "Xem hoặc đổi ngôn ngữ hiển thị\n"
            "\n"
            "CÁCH DÙNG\n"
            "  yav lang [en|vi|auto]\n"
            "\n"
            "BÍ DANH\n"
            "  language\n"
            "\n"
            "MÔ TẢ\n"
            "  Không có tham số: hiện ngôn ngữ đang dùng và nguồn của nó.\n"
            "  'vi' hoặc 'en' lưu lựa chọn của bạn; 'auto' quay lại theo ngôn ngữ hệ thống.\n"
            "  Biến môi trường YAV_LANG (en hoặc vi) được ưu tiên hơn lựa chọn đã lưu.\n"
            "\n"
            "VÍ DỤ\n"
            "  yav lang        Xem ngôn ngữ đang dùng\n"
            "  yav lang vi     Chuyển sang tiếng Việt\n"
            "  yav lang en     Chuyển sang tiếng Anh\n"
            "  yav lang auto   Theo ngôn ngữ hệ thống\n"
            "\n");

  std::string vi = HelpHarness(i18n::VI).of("use");
  EXPECT_NE(vi.find("\n  yav use <tên>\n  yav <tên>\n\n"), std::string::npos) << vi;
}

TEST(HelpScreens, ColourMakesOnlyHeadingsBold) {
  struct Case {
    const char* name;
    const char* command;  // nullptr: the general help
    std::vector<std::string> headings;
  } cases[] = {
      {"general",
       nullptr,
       {"USAGE", "ACCOUNT COMMANDS", "SESSION COMMANDS", "AUTHENTICATION COMMANDS",
        "SETUP COMMANDS", "OTHER COMMANDS", "FLAGS", "EXAMPLES"}},
      {"ls", "ls", {"USAGE", "ALIASES", "DESCRIPTION", "EXAMPLES"}},
      {"logout", "logout", {"USAGE", "DESCRIPTION", "EXAMPLES"}},
  };
  for (const Case& c : cases) {
    HelpHarness plain, bold(i18n::EN, true);
    std::string off = c.command ? plain.of(c.command) : plain.general();
    std::string on = c.command ? bold.of(c.command) : bold.general();
    EXPECT_EQ(off.find('\x1b'), std::string::npos) << c.name;
    std::vector<std::string> marked;
    for (const std::string& l : lines(on)) {
      if (l.find('\x1b') == std::string::npos) continue;
      ASSERT_TRUE(l.starts_with("\x1b[1m") && l.ends_with("\x1b[0m")) << l;
      marked.push_back(l.substr(4, l.size() - 8));
    }
    EXPECT_EQ(marked, c.headings) << c.name;
    EXPECT_EQ(withoutBold(on), off) << c.name;
  }
}

TEST(HelpScreens, LabelsAndWidths) {
  HelpHarness en, vi(i18n::VI);
  std::vector<std::string> got;
  for (const Command& c : kCommands) got.push_back(commandLabel(en.app, c));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "use <name>", "ls, list [--json|--names]", "current, whoami [--json]",
                     "add, save [name]", "next [--auto]", "auto [on|off] [--at N]",
                     "rm, remove <name>", "run <name> [args...]", "shell <name>", "login [email]",
                     "logout", "install", "uninstall", "lang, language [en|vi|auto]",
                     "statusline [--install]", "completion <shell>", "help [command]", "version"}));
  EXPECT_EQ(commandLabel(vi.app, *findCommand("rm")), "rm, remove <tên>");

  EXPECT_EQ(labelWidth({}), 0u);
  EXPECT_EQ(labelWidth({{"rm, remove <tên>", "x"}, {"ls", ""}}), 16u);

  // An empty description leaves no blanks behind the label.
  printPairs(en.app, {{"yav ls", ""}, {"yav lang", "note"}}, 13);
  EXPECT_EQ(en.out.str(), "  yav ls\n  yav lang        note\n\n");
  HelpHarness none;
  printPairs(none.app, {}, 5);
  EXPECT_EQ(none.out.str(), "\n");
}

TEST(HelpCommand, ChoosesTheScreenOrRefusesUnknownWords) {
  HelpHarness general;
  EXPECT_FALSE(general.app.cmdHelp(""));
  EXPECT_EQ(general.out.str(), kGeneralEN);

  HelpHarness alias;
  EXPECT_FALSE(alias.app.cmdHelp("list"));
  EXPECT_EQ(alias.out.str(), kListHelpEN);

  for (const char* word : {"LS", "xyz", " ls", "-h"}) {
    HelpHarness h;
    Error err = h.app.cmdHelp(word);
    ASSERT_TRUE(err) << word;
    EXPECT_EQ(err.message(), "Unknown command " + text::quote(word) + "; see 'yav --help'");
    EXPECT_EQ(h.out.str(), "") << word;
  }
}

TEST(HelpCommand, FromTheBinary) {
  yavtest::TempDir home;
  auto run = [&](std::vector<std::string> args, const char* lang) {
    yavtest::RunOptions o;
    o.args = std::move(args);
    o.env = {{"HOME", home.path()}, {"USERPROFILE", home.path()}, {"YAV_LANG", lang}};
    return yavtest::runYav(o);
  };
  for (auto args : std::vector<std::vector<std::string>>{
           {"help", "list"}, {"ls", "--help"}, {"list", "x", "-h"}}) {
    yavtest::RunResult r = run(args, "en");
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, kListHelpEN) << args[0];
    EXPECT_EQ(r.err, "");
  }
  // Output into a pipe is never bold.
  yavtest::RunResult r = run({"help"}, "en");
  EXPECT_EQ(r.out, kGeneralEN);

  r = run({"--help"}, "vi");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, HelpHarness(i18n::VI).general());

  r = run({"help", "LS"}, "en");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "yav: Unknown command \"LS\"; see 'yav --help'\n");
}

}  // namespace
}  // namespace yav::cli
