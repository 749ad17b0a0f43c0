// The command line's dispatch, the error line, and the message catalogs,
// driven through App with injected streams and operations.
#include <gtest/gtest.h>

#include <regex>

#include "claude/cli.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "support/support.hpp"

namespace yav::cli {
namespace {

struct Harness {
  yavtest::TempDir home;
  io::StringSink out;
  io::StringLines in{""};
  App app;

  explicit Harness(const std::string& lang = "en") {
    app.paths = {home.at(".claude/.credentials.json"), home.at(".claude.json")};
    app.store = profile::newStore(home.at(".yavhome"));
    app.configPath = home.at(".yavhome/config.json");
    app.version = "v1.7.0";
    app.in = &in;
    app.out = &out;
    app.lang = lang;
    app.isRunning = [](const Context&) { return false; };
    app.isInstalled = [] { return false; };
    app.install = [] { return yav::Result<install::Installed>{}; };
    app.uninstall = [] { return Error(); };
    app.getenv = [](const std::string&) { return std::string(); };
    app.detectLang = [] { return i18n::EN; };
  }

  // Runs the arguments and gives the error line's text ("" for none).
  std::string run(const std::vector<std::string>& args) {
    Error err = app.run(Context(), args);
    return err ? app.formatError(err) : std::string();
  }
};

TEST(Dispatch, FlagsInFirstPositionIgnoreTheRest) {
  Harness general;
  EXPECT_EQ(general.run({"help"}), "");
  const std::string help = general.out.str();
  // Without this check, a help command that printed nothing would match flags that print nothing,
  // and the comparisons below would pass.
  ASSERT_FALSE(help.empty());

  for (std::vector<std::string> args :
       {std::vector<std::string>{"-h", "ls"}, {"--help", "x", "y"}}) {
    Harness h;
    EXPECT_EQ(h.run(args), "");
    EXPECT_EQ(h.out.str(), help) << args[0];
  }
  // The bare word version goes without extras here because, unlike the flags, it is a command with
  // its own argument count: "version x" is a usage error in the test further down.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-v"}, {"--version", "extra"}, {"version"}}) {
    Harness h;
    EXPECT_EQ(h.run(args), "");
    EXPECT_EQ(h.out.str(), "yav v1.7.0\n") << args[0];
  }
}

TEST(Dispatch, HelpFlagAnywhereBehindACommandShowsItsHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string same;  // the command whose `help <cmd>` output must match
  };
  // The last row goes through an alias: list -h must print what help ls prints. The rm row has one
  // name too many, so the help flag has to win before arguments are counted.
  for (const Case& c : std::vector<Case>{{{"ls", "--help"}, "ls"},
                                         {{"rm", "a", "b", "-h"}, "rm"},
                                         {{"help", "-h"}, "help"},
                                         {{"list", "-h"}, "ls"}}) {
    Harness expected;
    ASSERT_EQ(expected.run({"help", c.same}), "");
    Harness h;
    EXPECT_EQ(h.run(c.args), "") << c.args[0];
    EXPECT_EQ(h.out.str(), expected.out.str()) << c.args[0];
  }
}

TEST(Dispatch, ErrorLinesForWordsThatAreNoCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string en;
    std::string vi;
  };
  // The rows with unknown words carry a second word on purpose, since a lone unknown word is taken
  // as a profile to switch to. Aliases are reported under the main name: list gives the usage of
  // yav ls, and whoami that of yav current.
  const std::vector<Case> cases = {
      {{"-x"},
       "Unknown flag \"-x\"; see 'yav --help'",
       "Tùy chọn \"-x\" không hợp lệ; xem 'yav --help'"},
      {{"--nope", "ls"},
       "Unknown flag \"--nope\"; see 'yav --help'",
       "Tùy chọn \"--nope\" không hợp lệ; xem 'yav --help'"},
      {{"foo", "bar"},
       "Unknown command \"foo\"; see 'yav --help'",
       "Lệnh \"foo\" không tồn tại; xem 'yav --help'"},
      {{"foo", "--help"},
       "Unknown command \"foo\"; see 'yav --help'",
       "Lệnh \"foo\" không tồn tại; xem 'yav --help'"},
      {{"", "x"},
       "Unknown command \"\"; see 'yav --help'",
       "Lệnh \"\" không tồn tại; xem 'yav --help'"},
      {{"rm"},
       "Wrong number of arguments; usage: yav rm <name> (see 'yav rm --help')",
       "Sai cú pháp; cách dùng: yav rm <tên> (xem 'yav rm --help')"},
      {{"list", "--json", "x"},
       "Wrong number of arguments; usage: yav ls [--json|--names] (see 'yav ls --help')",
       "Sai cú pháp; cách dùng: yav ls [--json|--names] (xem 'yav ls --help')"},
      // A plain word where only a flag may stand is one argument too many.
      {{"list", "x"},
       "Wrong number of arguments; usage: yav ls [--json|--names] (see 'yav ls --help')",
       "Sai cú pháp; cách dùng: yav ls [--json|--names] (xem 'yav ls --help')"},
      {{"whoami", "x"},
       "Wrong number of arguments; usage: yav current [--json] (see 'yav current --help')",
       "Sai cú pháp; cách dùng: yav current [--json] (xem 'yav current --help')"},
      {{"current", "--jsn"},
       "Unknown flag \"--jsn\"; see 'yav --help'",
       "Tùy chọn \"--jsn\" không hợp lệ; xem 'yav --help'"},
      {{"version", "x"},
       "Wrong number of arguments; usage: yav version (see 'yav version --help')",
       "Sai cú pháp; cách dùng: yav version (xem 'yav version --help')"},
      {{"language", "a", "b"},
       "Wrong number of arguments; usage: yav lang [en|vi|auto] (see 'yav lang --help')",
       "Sai cú pháp; cách dùng: yav lang [en|vi|auto] (xem 'yav lang --help')"},
      {{"help", "xyz"},
       "Unknown command \"xyz\"; see 'yav --help'",
       "Lệnh \"xyz\" không tồn tại; xem 'yav --help'"},
  };
  for (const Case& c : cases) {
    Harness en("en");
    EXPECT_EQ(en.run(c.args), c.en) << c.args[0];
    // App returns the error instead of printing it, so nothing may have reached the output by
    // then.
    EXPECT_EQ(en.out.str(), "");
    Harness vi("vi");
    EXPECT_EQ(vi.run(c.args), c.vi) << c.args[0];
  }
}

TEST(Dispatch, WordsThatAreNoCommandSwitchProfiles) {
  // "LS" is not `ls` (the lookup is case-sensitive) and names no profile.
  Harness h;
  EXPECT_EQ(h.run({"LS"}), "No such profile \"LS\"; see 'yav ls'");
  Harness empty;
  // An empty word alone is judged as a profile name and refused as invalid, whereas the same empty
  // word followed by "x" is an unknown command in the table above.
  EXPECT_EQ(empty.run({""}),
            "Invalid name \"\": use up to 64 letters, digits or . _ - @ +, not starting with -");
}

TEST(Dispatch, OptionalArgumentsAreAccepted) {
  Harness h;
  // checkArgs gives back the one argument, or an empty string when an optional one is left out,
  // next to an error that is unset on success.
  auto [none, err1] = h.app.checkArgs(*findCommand("add"), {});
  EXPECT_FALSE(err1);
  EXPECT_EQ(none, "");
  auto [one, err2] = h.app.checkArgs(*findCommand("save"), {"work"});
  EXPECT_FALSE(err2);
  EXPECT_EQ(one, "work");
}

TEST(Commands, LookupAndLabels) {
  EXPECT_EQ(findCommand("list")->name, "ls");
  EXPECT_EQ(findCommand("whoami")->name, "current");
  EXPECT_EQ(findCommand("LS"), nullptr);
  EXPECT_EQ(findCommand(" ls"), nullptr);
  EXPECT_EQ(findCommand("l"), nullptr);
  EXPECT_TRUE(isCommandName("language"));

  Harness h;
  EXPECT_EQ(h.app.usageLine(*findCommand("logout")), "yav logout");
  EXPECT_EQ(h.app.usageLine(*findCommand("use")), "yav use <name>");
  EXPECT_EQ(h.app.usageLine(*findCommand("login")), "yav login [email]");
  Harness vi("vi");
  EXPECT_EQ(vi.app.usageLine(*findCommand("help")), "yav help [lệnh]");
}

TEST(ResolveLang, EnvironmentThenSavedThenSystem) {
  auto detectVI = [] { return i18n::VI; };
  struct Case {
    std::string env, saved;
    std::string lang;
    LangSource source;
  };
  for (const Case& c : std::vector<Case>{
           {"vi", "en", "vi", LangFromEnv},
           {"en_US.UTF-8", "vi", "en", LangFromEnv},
           {"auto", "en", "en", LangFromConfig},
           {"de", "", "vi", LangFromSystem},
           {"", "VI ", "vi", LangFromConfig},
           {"", "fr", "vi", LangFromSystem},
           {"", "", "vi", LangFromSystem},
       }) {
    LangChoice got = resolveLang(c.env, c.saved, detectVI);
    EXPECT_EQ(got.lang, c.lang) << c.env << "/" << c.saved;
    EXPECT_EQ(got.source, c.source) << c.env << "/" << c.saved;
  }
}

TEST(FormatError, KindsAndSentinelsThroughWrapping) {
  Harness h;
  // Two layers of context are put around the error. The expected lines show neither "outer" nor
  // "middle", so formatError has to find the known error inside the chain instead of printing the
  // chain's text.
  auto deep = [](Error e) { return wrap("outer", wrap("middle", e)); };
  EXPECT_EQ(h.app.formatError(deep(claude::ErrNotLoggedIn)),
            "Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'");
  EXPECT_EQ(h.app.formatError(deep(claude::ErrCLINotFound)),
            "'claude' not found in PATH; install the Claude Code CLI first");
  EXPECT_EQ(h.app.formatError(deep(makeError<profile::NotFoundError>("wo\"rk"))),
            "No such profile \"wo\\\"rk\"; see 'yav ls'");
  EXPECT_EQ(h.app.formatError(makeError<profile::InvalidNameError>("a/b")),
            "Invalid name \"a/b\": use up to 64 letters, digits or . _ - @ +, not starting with -");
  EXPECT_EQ(h.app.formatError(deep(makeError<profile::AmbiguousNameError>(
                "w", std::vector<std::string>{"work", "work2"}))),
            "\"w\" matches several profiles (work, work2); type more characters");
  EXPECT_EQ(h.app.formatError(deep(makeError<claude::CommandError>(
                std::vector<std::string>{"auth", "logout"}, newError("exit status 1")))),
            "'claude auth logout' failed: exit status 1");

  Harness vi("vi");
  EXPECT_EQ(vi.app.formatError(makeError<claude::CommandError>(
                std::vector<std::string>{"auth", "login"}, newError("exit status 2"))),
            "'claude auth login' thất bại: exit status 2");
}

TEST(FormatError, UntranslatedTextsGetACapitalFirstLetter) {
  Harness h;
  struct Case {
    std::string in, want;
  };
  // The capital is made from the first character, not the first byte: "đ" takes two bytes in UTF-8
  // and "ế" three, so changing one byte would break them.
  for (const Case& c : std::vector<Case>{
           {"open x: denied", "Open x: denied"},
           {"đã hỏng", "Đã hỏng"},
           {"ế", "Ế"},
           {"Already capital", "Already capital"},
           {"1 thing", "1 thing"},
           {"", ""},
       }) {
    EXPECT_EQ(h.app.formatError(newError(c.in)), c.want) << c.in;
  }
  // A byte that is not valid UTF-8 comes out as the replacement character U+FFFD, whose three
  // bytes are EF BF BD. The literals are split because a, b and c are hex digits and would
  // otherwise be read as part of the \x escape.
  EXPECT_EQ(capitalize("\xff"
                       "abc"),
            "\xEF\xBF\xBD"
            "abc");
}

TEST(Catalog, LookupFallsBackAndLeavesPercentAloneWithoutValues) {
  Harness en("en"), vi("vi"), fr("fr");
  EXPECT_EQ(en.app.t(MsgNone), "");
  EXPECT_EQ(vi.app.t(MsgNone), "");
  EXPECT_NE(en.app.t(MsgInstallLong).find("(%LOCALAPPDATA%\\Programs\\yav on Windows"),
            std::string::npos);
  EXPECT_EQ(en.app.t(MsgNProfiles, {3}), "3 saved accounts:");
  EXPECT_EQ(vi.app.t(MsgNProfiles, {3}), "3 tài khoản đã lưu:");
  EXPECT_EQ(fr.app.t(MsgUsage), "USAGE");
  EXPECT_EQ(vi.app.t(MsgUsage), "CÁCH DÙNG");
}

// Both catalogs must offer every text, with the same placeholders in the same
// order, so that callers can pass the same values in either language.
TEST(Catalog, BothLanguagesAreCompleteAndAgreeOnPlaceholders) {
  const std::regex placeholder("%[sqdv%]");
  auto verbs = [&](std::string_view s) {
    std::string str(s), all;
    for (auto it = std::sregex_iterator(str.begin(), str.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
      all += it->str();
    }
    return all;
  };
  for (int k = 1; k < MsgCount; ++k) {
    EXPECT_FALSE(messagesEN[k].empty()) << k;
    EXPECT_FALSE(messagesVI[k].empty()) << k;
    EXPECT_EQ(verbs(messagesEN[k]), verbs(messagesVI[k])) << k;
  }
  EXPECT_EQ(messagesEN[MsgExampleSwitch], "Switch to " + std::string(kSampleAlice));
  EXPECT_EQ(messagesVI[MsgExampleSwitch], "Chuyển sang " + std::string(kSampleAlice));
}

}  // namespace
}  // namespace yav::cli
