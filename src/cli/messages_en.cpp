// The English catalog, one text per key in key order.
#include "cli/messages.hpp"

namespace yav::cli {

const Catalog messagesEN = {
    /* msgNone */ "",
    /* msgTitle */ "yav - switch Claude Code (CLI and VS Code) between saved accounts",
    /* msgUsage */ "USAGE",
    /* msgAliases */ "ALIASES",
    /* msgDescription */ "DESCRIPTION",
    /* msgFlags */ "FLAGS",
    /* msgExamples */ "EXAMPLES",
    /* msgUsageMenu */ "Open the account menu",
    /* msgUsageSwitch */ "Switch to a saved account",
    /* msgUsageCommand */ "Run a command",
    /* msgFlagHelp */ "Show help",
    /* msgFlagVersion */ "Show the version",
    /* msgExampleMenu */ "Pick an account from the menu",
    /* msgExampleSwitch */ "Switch to alice@example.com",
    /* msgExampleLogin */ "Log in and save a new account",
    /* msgExampleList */ "List saved accounts",
    /* msgExampleLang */ "Show yav in Vietnamese",
    /* msgHelpFooter */
    "Run 'yav help <command>' or 'yav <command> --help' for details on a command.",
    /* msgSectionAccount */ "ACCOUNT COMMANDS",
    /* msgSectionAuth */ "AUTHENTICATION COMMANDS",
    /* msgSectionSetup */ "SETUP COMMANDS",
    /* msgSectionOther */ "OTHER COMMANDS",
    /* msgArgName */ "name",
    /* msgArgEmail */ "email",
    /* msgArgCommand */ "command",
    /* msgArgArgument */ "argument",
    /* msgArgLang */ "en|vi|auto",
    /* msgUseShort */ "Switch to a saved account",
    /* msgUseLong */
    "Saves the current account's latest tokens to its profile, then makes Claude Code use the "
    "chosen profile.\nYou can also run 'yav <name>', and a unique prefix of the name is enough "
    "(case-insensitive).\nAfter switching, start a new Claude Code session or run 'Developer: "
    "Reload Window' in VS Code.",
    /* msgUseExFull */ "Full name",
    /* msgUseExPrefix */ "Short form with a prefix",
    /* msgListShort */ "List saved accounts",
    /* msgListLong */
    "Shows a table of saved accounts with profile name, email, plan and login expiration date. * "
    "marks the active account.",
    /* msgCurrentShort */ "Show the active account",
    /* msgCurrentLong */
    "Prints the profile name, email and plan of the account Claude Code is logged in with.",
    /* msgAddShort */ "Save the logged-in account as a profile",
    /* msgAddLong */
    "Saves the account Claude Code is logged in with. Without a name, the email is used as the "
    "profile name.",
    /* msgAddExEmail */ "Profile name = email",
    /* msgAddExCustom */ "Custom profile name",
    /* msgRemoveShort */ "Delete a saved account",
    /* msgRemoveLong */
    "Deletes a saved profile after confirmation. The account Claude Code is logged in with is not "
    "affected.",
    /* msgLoginShort */ "Log in to a new account and save it",
    /* msgLoginLong */
    "Saves the current account, runs 'claude auth login' (opens the browser with the email "
    "pre-filled), then saves the new account as a profile named after its email.\nCheck the "
    "account in the browser before you click Authorize. If claude.ai is signed in to another "
    "account, open the link in a private window.",
    /* msgLogoutShort */ "Log out of the active account and delete its profile",
    /* msgLogoutLong */
    "Runs 'claude auth logout', then deletes the account's profile, because logging out may revoke "
    "the saved tokens.\nYou do not need it to switch accounts; use 'yav <name>' or 'yav login' "
    "instead.",
    /* msgInstallShort */ "Install yav for the current user",
    /* msgInstallLong */
    "Copies yav to a per-user folder (%LOCALAPPDATA%\\Programs\\yav on Windows, ~/.local/bin on "
    "Linux) and adds it to your PATH. No administrator rights are needed.\nDouble-clicking yav.exe "
    "does the same. Run it again to update an installed copy.",
    /* msgUninstallShort */ "Remove yav from this computer",
    /* msgUninstallLong */
    "Removes yav from your PATH and deletes the installed copy. Saved accounts in ~/.yavhome are "
    "kept;\ndelete that folder to remove them as well.",
    /* msgLangShort */ "Show or change the display language",
    /* msgLangLong */
    "Without an argument, shows the current language and where it comes from.\n'vi' or 'en' saves "
    "your choice; 'auto' follows the system language again.\nThe YAV_LANG environment variable (en "
    "or vi) overrides the saved choice.",
    /* msgLangExShow */ "Show the current language",
    /* msgLangExVi */ "Switch to Vietnamese",
    /* msgLangExEn */ "Switch to English",
    /* msgLangExAuto */ "Follow the system language",
    /* msgHelpShort */ "Show help for yav or for a command",
    /* msgHelpLong */
    "Without a command, shows the general help. With a command, shows that command's help (same as "
    "'yav <command> --help').",
    /* msgVersionShort */ "Show the version",
    /* msgVersionLong */ "Prints the yav version.",
    /* msgAlreadyUsing */ "Already using %q (%s)",
    /* msgSwitched */ "Switched to %q (%s)",
    /* msgSaved */ "Saved %q (%s)",
    /* msgNoProfiles */ "No saved accounts. Add one with 'yav login <email>'.",
    /* msgOneProfile */ "1 saved account:",
    /* msgNProfiles */ "%d saved accounts:",
    /* msgNotSaved */ "(Not saved)",
    /* msgConfirmRemove */ "Delete profile %q? [y/N] ",
    /* msgCanceled */ "Canceled",
    /* msgRemoved */ "Deleted %q (the logged-in account is not affected)",
    /* msgLoggedIn */ "Logged in and saved profile %q",
    /* msgConfirmLogout */ "Log %s out of Claude Code? [y/N] ",
    /* msgConfirmLogoutRemove */ "Log %s out of Claude Code and delete profile %q? [y/N] ",
    /* msgLoggedOut */ "Logged out %s. Run 'yav <name>' or 'yav login' to use another account.",
    /* msgMenuPrompt */ "Choose a number (Enter to quit): ",
    /* msgReloadHint */
    "Note: Claude Code is running. Start a new session, or run 'Developer: Reload Window' in VS "
    "Code, to use the new account.",
    /* msgColProfile */ "Profile",
    /* msgColEmail */ "Email",
    /* msgColPlan */ "Plan",
    /* msgColExpires */ "Login expires",
    /* msgActiveLegend */ "(*) Active",
    /* msgExpired */ "%s (expired)",
    /* msgExpiresToday */ "%s (today)",
    /* msgExpiresInOneDay */ "%s (in 1 day)",
    /* msgExpiresInDays */ "%s (in %d days)",
    /* msgWelcome */ "Welcome to yav, the Claude Code account switcher.",
    /* msgConfirmInstall */ "Install yav for your user account? [Y/n] ",
    /* msgInstalling */ "Installing yav for your user account...",
    /* msgInstalledAt */ "  Installed %s",
    /* msgPathAdded */ "  Added %s to your PATH",
    /* msgPathHint */ "  Add %s to your PATH to run yav from any terminal",
    /* msgCLIMissing */ "Claude Code is not installed yet. Install it first: %s",
    /* msgConfirmSaveCurrent */ "Save the account you are logged in with (%s) now? [Y/n] ",
    /* msgSaveFailed */ "Could not save it: %s",
    /* msgNextSteps */ "Next steps:",
    /* msgNextStep1 */
    "  1. Open a new terminal window (PowerShell, Command Prompt or the VS Code terminal).",
    /* msgNextStep2 */ "  2. Run 'yav login <email>' once for each Claude account.",
    /* msgNextStep3 */ "  3. Run 'yav' at any time to switch accounts.",
    /* msgNextStep4 */ "  4. Run 'yav lang vi' or 'yav lang en' to change the language.",
    /* msgConfirmUninstall */
    "Remove yav from this computer? Saved accounts in %s are kept. [y/N] ",
    /* msgUninstalled */ "yav was removed. To delete the saved accounts as well, delete %s.",
    /* msgPressEnter */ "Press Enter to close this window.",
    /* msgLangStatus */ "Language: %s (%s), %s",
    /* msgLangFromEnv */ "set by the YAV_LANG environment variable",
    /* msgLangFromConfig */ "set with 'yav lang'",
    /* msgLangFromSystem */ "detected from the system",
    /* msgLangSet */ "Language set to %s.",
    /* msgLangFollowsSystem */ "The language now follows the system: %s.",
    /* msgLangEnvOverrides */ "Note: YAV_LANG=%s overrides this setting.",
    /* msgErrNotLoggedIn */ "Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'",
    /* msgErrNoProfile */ "No such profile %q; see 'yav ls'",
    /* msgErrInvalidName */
    "Invalid name %q: use up to 64 letters, digits or . _ - @ +, not starting with -",
    /* msgErrAmbiguous */ "%q matches several profiles (%s); type more characters",
    /* msgErrCLINotFound */ "'claude' not found in PATH; install the Claude Code CLI first",
    /* msgErrCommandFailed */ "'claude %s' failed: %v",
    /* msgErrInvalidEmail */ "Invalid email %q",
    /* msgErrArgCount */ "Wrong number of arguments; usage: %s (see 'yav %s --help')",
    /* msgErrUnknownFlag */ "Unknown flag %q; see 'yav --help'",
    /* msgErrUnknownCommand */ "Unknown command %q; see 'yav --help'",
    /* msgErrLiveNotSaved */
    "The logged-in account (%s) is not saved; run 'yav add' first so you do not lose that login",
    /* msgErrAlreadySaved */ "Account %s is already saved as %q (run 'yav rm %s' to rename it)",
    /* msgErrNameTaken */ "Profile %q already exists for a different account",
    /* msgErrInvalidChoice */ "Invalid choice %q",
    /* msgErrReservedName */ "Name %q is a yav command; choose another name",
    /* msgErrInstallFailed */ "Installation failed: %v",
    /* msgErrUninstallFailed */ "Uninstall failed: %v",
    /* msgErrUnknownLang */ "Unknown language %q; use en, vi or auto",
    /* msgWaitingForYav */ "Waiting for another yav command to finish...",
    /* msgWaitingForClaude */ "Waiting for Claude Code to finish writing its login...",
    /* msgErrLockBusy */
    "Claude Code has held the lock %s for over 10 seconds; if no Claude Code is running, delete "
    "that folder and try again",
    /* msgNextStep1Unix */ "  1. Open a new terminal window.",
    /* msgErrNoAccountId */
    "The logged-in account (%s) has no account id in Claude Code's config, so yav could never "
    "match a profile of it; it was not saved",
    /* msgErrLoginCanceled */ "Login canceled; nothing new was saved",
    /* msgErrFolderInTheWay */ "A folder is in the way at %s; move or delete it and try again",
    /* msgErrDamagedProfile */
    "The profile file %s is damaged (not one JSON value); save that account again with 'yav "
    "add' while it is logged in",
    /* msgErrLiveNotSavedName */
    "The logged-in account (%s) is not saved; run 'yav add <name>' first so you do not lose that "
    "login",
    /* msgErrNeedsName */
    "The e-mail address %s cannot be a profile name; save this login with 'yav add <name>'",
    /* msgErrEmptyLive */ "Claude Code's credentials file %s is empty: it holds no login to save",
    /* msgErrEmptyProfile */
    "The profile file %s is empty; save that account again with 'yav add' while it is logged in",
    /* msgErrSwitchUndone */ "The switch did not happen: %s. Claude Code's files are as they were",
    /* msgErrSwitchSplit */ "The switch stopped halfway (%s); the next yav command puts it right",
    /* msgEmptyLive */ "Claude Code's credentials file %s was empty; nothing was saved from it",
    /* msgKeptUnknown */
    "Claude Code's login belongs to no account yav can name, so it was kept in %s",
    /* msgKeptPrevious */
    "The new credentials of %s are not a login yav knows; its previous ones were kept in %s",
    /* msgFinishedSwitch */ "Finished a switch to %s that was cut off",
    /* msgKeptCutOff */
    "Finished a switch to %s that was cut off; Claude Code had changed its login since, so that "
    "login was kept in %s",
    /* msgPathTypeLeftAlone */
    "  Your Path setting has a type yav does not change (%s); add %s to it yourself",
};

}  // namespace yav::cli
