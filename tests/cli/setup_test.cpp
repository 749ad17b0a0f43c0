// The install and uninstall commands and the start by double-click, driven
// through App with the installer's operations replaced.
#include <gtest/gtest.h>

#include "cli/app.hpp"
#include "support/fake_claude.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::cli {
namespace {

// The same text serves as the live credentials file and as a saved profile's credentials.json, so
// a saved copy matches the live login.
const std::string kCreds = "{\"claudeAiOauth\":{\"accessToken\":\"test-access\"}}";
// The bare account object. A profile's account.json holds it as it is, while Claude Code's config
// needs it under the oauthAccount key, which logIn adds.
const std::string kAccount =
    "{\"accountUuid\":\"uuid-1\",\"emailAddress\":\"me@example.com\",\"planDisplayName\":\"pro\"}";

struct Rig {
  yavtest::TempDir home;
  yavtest::FakeClaude claude{home};
  io::StringSink out;
  std::unique_ptr<io::StringLines> in;
  App app;
  install::Installed result{"/u/.local/bin", "/u/.local/bin/yav", false, true};
  // Empty errors mean success. The lambdas read both when they are called, so a test can set them
  // after building the Rig.
  Error installErr, uninstallErr;
  bool installed = false;
  int installs = 0, uninstalls = 0;
  // Claude Code is found on PATH unless a test says otherwise.
  yavtest::ScopedEnv path{"PATH", yavtest::pathWith(claude.binDir())};

  explicit Rig(const std::string& input = "") : in(new io::StringLines(input)) {
    yavtest::makeDirs(home.at(".claude"));
    app.paths = {home.at(".claude/.credentials.json"), home.at(".claude.json")};
    app.store = profile::newStore(home.at(".yavhome"));
    app.configPath = home.at(".yavhome/config.json");
    app.version = "v1.7.0";
    app.in = in.get();
    app.out = &out;
    app.isRunning = [](const Context&) { return false; };
    app.isInstalled = [this] { return installed; };
    app.install = [this] {
      ++installs;
      return yav::Result<install::Installed>{installErr ? install::Installed{} : result,
                                             installErr};
    };
    app.uninstall = [this] {
      ++uninstalls;
      return uninstallErr;
    };
    app.getenv = [](const std::string&) { return std::string(); };
    app.detectLang = [] { return i18n::EN; };
  }

  void logIn() {
    yavtest::writeFile(app.paths.credentials, kCreds);
    yavtest::writeFile(app.paths.config, "{\"oauthAccount\": " + kAccount + "}");
  }
};

// The first step names the terminals of the system the tests run on.
const std::string kNextSteps =
    std::string("Next steps:\n") +
    (yavtest::kWindows ? "  1. Open a new terminal window (PowerShell, Command Prompt or the VS "
                         "Code terminal).\n"
                       : "  1. Open a new terminal window.\n") +
    "  2. Run 'yav login <email>' once for each Claude account.\n"
    "  3. Run 'yav' at any time to switch accounts.\n"
    "  4. Run 'yav lang vi' or 'yav lang en' to change the language.\n"
    "  5. Run 'yav statusline --install' to see the account and its usage in Claude Code.\n" +
    std::string(yavtest::kWindows ? "  6. For Tab completion in PowerShell, add this line to your "
                                    "$PROFILE: yav completion powershell | Out-String | "
                                    "Invoke-Expression\n"
                                  : "");

TEST(Install, ThePathLineDependsOnWhatTheInstallerDid) {
  struct Case {
    bool changed, onPath;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {true, true, "  Added /u/.local/bin to your PATH\n"},
           {false, true, ""},
           {false, false, "  Add /u/.local/bin to your PATH to run yav from any terminal\n"},
       }) {
    Rig s;
    s.result.pathChanged = c.changed;
    s.result.onPath = c.onPath;
    EXPECT_FALSE(s.app.cmdInstall());
    EXPECT_EQ(s.out.str(),
              "Installing yav for your user account...\n"
              "  Installed /u/.local/bin/yav\n" +
                  c.line + "\n" + kNextSteps);
  }
}

TEST(Install, MissingClaudeAddsAHint) {
  Rig s;
  // Replaces the Rig's PATH with a folder that is not created, so no claude is found. It is
  // declared after s and therefore destroyed before it, which unwinds the two PATH changes in
  // reverse order.
  yavtest::ScopedEnv noClaude("PATH", s.home.at("nothing-here"));
  EXPECT_FALSE(s.app.cmdInstall());
  EXPECT_NE(s.out.str().find("\n\nClaude Code is not installed yet. Install it first: " +
                             std::string(kClaudeInstallURL) + "\n\nNext steps:\n"),
            std::string::npos)
      << s.out.str();
}

// Yes is the default: end of input and a plain Enter both save. The Vietnamese "có" counts as yes
// even though the messages are English.
TEST(Install, OffersToSaveTheLoggedInAccount) {
  struct Case {
    std::string input;
    bool saved;
  };
  for (const Case& c :
       std::vector<Case>{{"", true}, {"\n", true}, {"có\n", true}, {"n\n", false}}) {
    Rig s(c.input);
    s.logIn();
    EXPECT_FALSE(s.app.cmdInstall());
    const std::string question =
        "Save the account you are logged in with (me@example.com) now? [Y/n] ";
    const std::string saved = c.saved ? "Saved \"me@example.com\" (me@example.com)\n" : "";
    // The scripted input echoes nothing. After "n" the expected text is therefore "[Y/n] ", one
    // line break and then the next steps.
    EXPECT_NE(s.out.str().find("\n\n" + question + saved + "\n" + kNextSteps), std::string::npos)
        << s.out.str();
    EXPECT_EQ(yavtest::fileExists(s.home.at(".yavhome/profiles/me@example.com/credentials.json")),
              c.saved);
  }

  // Once saved, nothing is asked.
  Rig again;
  again.logIn();
  // The profile is named "mine", not after the e-mail, so only its contents can show that the
  // account is already saved.
  yavtest::makeDirs(again.home.at(".yavhome/profiles/mine"));
  yavtest::writeFile(again.home.at(".yavhome/profiles/mine/credentials.json"), kCreds);
  yavtest::writeFile(again.home.at(".yavhome/profiles/mine/account.json"), kAccount);
  EXPECT_FALSE(again.app.cmdInstall());
  EXPECT_EQ(again.out.str().find("Save the account"), std::string::npos);
}

TEST(Install, AFailedSaveDoesNotFailTheInstallation) {
  Rig s;
  s.logIn();
  // A plain file at this path makes it impossible to create a profile folder below it. The empty
  // input accepts the offer, so the save is really attempted.
  yavtest::writeFile(s.home.at(".yavhome"), "a file where the data folder goes");
  EXPECT_FALSE(s.app.cmdInstall());
  EXPECT_NE(s.out.str().find("[Y/n] Could not save it: "), std::string::npos) << s.out.str();
  EXPECT_NE(s.out.str().find(kNextSteps), std::string::npos);
}

TEST(Install, AFailureIsReportedAlone) {
  Rig s;
  s.installErr = newError("mkdir /x: permission denied");
  Error err = s.app.cmdInstall();
  ASSERT_TRUE(err);
  // The prefix comes from formatError and not from the output, which ends after the opening line
  // without any next steps.
  EXPECT_EQ(s.app.formatError(err), "Installation failed: mkdir /x: permission denied");
  EXPECT_EQ(s.out.str(), "Installing yav for your user account...\n");
}

TEST(Uninstall, AsksShowsTheDataFolderAndKeepsIt) {
  Rig no("\n");
  EXPECT_FALSE(no.app.cmdUninstall());
  const std::string root = no.app.store.root();
  EXPECT_EQ(no.out.str(), "Remove yav from this computer? Saved accounts in " + root +
                              " are kept. [y/N] Canceled\n");
  EXPECT_EQ(no.uninstalls, 0);

  Rig yes("y\n");
  EXPECT_FALSE(yes.app.cmdUninstall());
  EXPECT_EQ(yes.uninstalls, 1);
  EXPECT_NE(yes.out.str().find("yav was removed. To delete the saved accounts as well, delete " +
                               yes.app.store.root() + ".\n"),
            std::string::npos);

  Rig failing("yes\n");
  failing.uninstallErr = newError("access denied");
  Error err = failing.app.cmdUninstall();
  ASSERT_TRUE(err);
  EXPECT_EQ(failing.app.formatError(err), "Uninstall failed: access denied");
}

TEST(DoubleClick, FirstStartOffersToInstall) {
  // Enter accepts the offer. Searching backwards from position 0 can match only at the start, so
  // this checks how the output begins and leaves the rest open.
  Rig yes("\n");
  EXPECT_FALSE(yes.app.runDoubleClick(Context()));
  EXPECT_EQ(yes.installs, 1);
  EXPECT_EQ(yes.out.str().rfind("Welcome to yav, the Claude Code account switcher.\n\n"
                                "Install yav for your user account? [Y/n] \n"
                                "Installing yav for your user account...\n",
                                0),
            0u)
      << yes.out.str();

  Rig no("n\n");
  EXPECT_FALSE(no.app.runDoubleClick(Context()));
  EXPECT_EQ(no.installs, 0);
  EXPECT_EQ(no.out.str(),
            "Welcome to yav, the Claude Code account switcher.\n\n"
            "Install yav for your user account? [Y/n] Canceled\n");
}

TEST(DoubleClick, TheInstalledCopyOpensTheMenuAndTheWindowWaitsForEnter) {
  Rig s;
  // With installed set, the offer to install is skipped. The store is empty, so the menu opens
  // with the hint on adding an account.
  s.installed = true;
  EXPECT_FALSE(s.app.runDoubleClick(Context()));
  EXPECT_EQ(s.installs, 0);
  EXPECT_EQ(s.out.str().rfind("No saved accounts. Add one with 'yav login <email>'.\n", 0), 0u);

  // The empty input ends the wait at once, and the prompt is left without a line break.
  Rig wait;
  wait.app.waitForEnter();
  EXPECT_EQ(wait.out.str(), "\nPress Enter to close this window.");
}

}  // namespace
}  // namespace yav::cli
