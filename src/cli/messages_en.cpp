// The English catalog, every key with its text.
#include "cli/messages.hpp"

namespace yav::cli {

constexpr Catalog messagesEN = makeCatalog({
    {msgNone, ""},
    {msgTitle, "yav - switch Claude Code (CLI and VS Code) between saved accounts"},
    {msgUsage, "USAGE"},
    {msgAliases, "ALIASES"},
    {msgDescription, "DESCRIPTION"},
    {msgFlags, "FLAGS"},
    {msgExamples, "EXAMPLES"},
    {msgUsageMenu, "Open the account menu"},
    {msgUsageSwitch, "Switch to a saved account"},
    {msgUsageCommand, "Run a command"},
    {msgFlagHelp, "Show help"},
    {msgFlagVersion, "Show the version"},
    {msgExampleMenu, "Pick an account from the menu"},
    {msgExampleSwitch, "Switch to alice@example.com"},
    {msgExampleLogin, "Log in and save a new account"},
    {msgExampleList, "List saved accounts"},
    {msgExampleLang, "Show yav in Vietnamese"},
    {msgHelpFooter, "Run 'yav help <command>' or 'yav <command> --help' for details on a command."},
    {msgSectionAccount, "ACCOUNT COMMANDS"},
    {msgSectionAuth, "AUTHENTICATION COMMANDS"},
    {msgSectionSetup, "SETUP COMMANDS"},
    {msgSectionOther, "OTHER COMMANDS"},
    {msgArgName, "name"},
    {msgArgEmail, "email"},
    {msgArgCommand, "command"},
    {msgArgArgument, "argument"},
    {msgArgLang, "en|vi|auto"},
    {msgUseShort, "Switch to a saved account"},
    {msgUseLong,
     "Saves the current account's latest tokens to its profile, then makes Claude Code use the "
     "chosen profile.\nYou can also run 'yav <name>', and a unique prefix of the name is enough "
     "(case-insensitive).\nClaude Code sessions that are running use the new account from their "
     "next message."},
    {msgUseExFull, "Full name"},
    {msgUseExPrefix, "Short form with a prefix"},
    {msgListShort, "List saved accounts"},
    {msgListLong,
     "Shows a table of saved accounts with profile name, email, plan and login expiration date. * "
     "marks the active account.\n--json prints the same as one JSON document for scripts (see "
     "the README); --names prints the profile names alone, one a line."},
    {msgCurrentShort, "Show the active account"},
    {msgCurrentLong,
     "Prints the profile name, email and plan of the account Claude Code is logged in with.\n"
     "--json prints them as one JSON document for scripts, {\"loggedIn\": false} when there is "
     "no login."},
    {msgAddShort, "Save the logged-in account as a profile"},
    {msgAddLong,
     "Saves the account Claude Code is logged in with. Without a name, the email is used as the "
     "profile name."},
    {msgAddExEmail, "Profile name = email"},
    {msgAddExCustom, "Custom profile name"},
    {msgRemoveShort, "Delete a saved account"},
    {msgRemoveLong,
     "Deletes a saved profile after confirmation. The account Claude Code is logged in with is not "
     "affected."},
    {msgLoginShort, "Log in to a new account and save it"},
    {msgLoginLong,
     "Saves the current account, runs 'claude auth login' (opens the browser with the email "
     "pre-filled), then saves the new account as a profile named after its email.\nCheck the "
     "account in the browser before you click Authorize. If claude.ai is signed in to another "
     "account, open the link in a private window."},
    {msgLogoutShort, "Log out of the active account and delete its profile"},
    {msgLogoutLong,
     "Runs 'claude auth logout', then deletes the account's profile, because logging out may "
     "revoke "
     "the saved tokens.\nYou do not need it to switch accounts; use 'yav <name>' or 'yav login' "
     "instead."},
    {msgInstallShort, "Install yav for the current user"},
    {msgInstallLong,
     "Copies yav to a per-user folder (%LOCALAPPDATA%\\Programs\\yav on Windows, ~/.local/bin on "
     "Linux) and adds it to your PATH. No administrator rights are needed.\nDouble-clicking "
     "yav.exe "
     "does the same. Run it again to update an installed copy."},
    {msgUninstallShort, "Remove yav from this computer"},
    {msgUninstallLong,
     "Removes yav from your PATH and deletes the installed copy. Saved accounts in ~/.yavhome are "
     "kept;\ndelete that folder to remove them as well."},
    {msgLangShort, "Show or change the display language"},
    {msgLangLong,
     "Without an argument, shows the current language and where it comes from.\n'vi' or 'en' saves "
     "your choice; 'auto' follows the system language again.\nThe YAV_LANG environment variable "
     "(en "
     "or vi) overrides the saved choice."},
    {msgLangExShow, "Show the current language"},
    {msgLangExVi, "Switch to Vietnamese"},
    {msgLangExEn, "Switch to English"},
    {msgLangExAuto, "Follow the system language"},
    {msgHelpShort, "Show help for yav or for a command"},
    {msgHelpLong,
     "Without a command, shows the general help. With a command, shows that command's help (same "
     "as "
     "'yav <command> --help')."},
    {msgVersionShort, "Show the version"},
    {msgVersionLong, "Prints the yav version."},
    {msgAlreadyUsing, "Already using %q (%s)"},
    {msgSwitched, "Switched to %q (%s)"},
    {msgSaved, "Saved %q (%s)"},
    {msgNoProfiles, "No saved accounts. Add one with 'yav login <email>'."},
    {msgOneProfile, "1 saved account:"},
    {msgNProfiles, "%d saved accounts:"},
    {msgNotSaved, "(Not saved)"},
    {msgConfirmRemove, "Delete profile %q? [y/N] "},
    {msgCanceled, "Canceled"},
    {msgRemoved, "Deleted %q (the logged-in account is not affected)"},
    {msgLoggedIn, "Logged in and saved profile %q"},
    {msgConfirmLogout, "Log %s out of Claude Code? [y/N] "},
    {msgConfirmLogoutRemove, "Log %s out of Claude Code and delete profile %q? [y/N] "},
    {msgLoggedOut, "Logged out %s. Run 'yav <name>' or 'yav login' to use another account."},
    {msgMenuPrompt, "Choose a number (Enter to quit): "},
    {msgRunningFollows,
     "Note: Claude Code is running with these files; its sessions use the new account from their "
     "next message."},
    {msgTwoConfigs,
     "Note: both %s and %s exist; Claude Code uses the first as its config, and so does yav, "
     "which leaves both files as they are."},
    {msgColProfile, "Profile"},
    {msgColEmail, "Email"},
    {msgColPlan, "Plan"},
    {msgColExpires, "Login expires"},
    {msgActiveLegend, "(*) Active"},
    {msgExpired, "%s (expired)"},
    {msgExpiresToday, "%s (today)"},
    {msgExpiresInOneDay, "%s (in 1 day)"},
    {msgExpiresInDays, "%s (in %d days)"},
    {msgWelcome, "Welcome to yav, the Claude Code account switcher."},
    {msgConfirmInstall, "Install yav for your user account? [Y/n] "},
    {msgInstalling, "Installing yav for your user account..."},
    {msgInstalledAt, "  Installed %s"},
    {msgPathAdded, "  Added %s to your PATH"},
    {msgPathHint, "  Add %s to your PATH to run yav from any terminal"},
    {msgCLIMissing, "Claude Code is not installed yet. Install it first: %s"},
    {msgConfirmSaveCurrent, "Save the account you are logged in with (%s) now? [Y/n] "},
    {msgSaveFailed, "Could not save it: %s"},
    {msgNextSteps, "Next steps:"},
    {msgNextStep1,
     "  1. Open a new terminal window (PowerShell, Command Prompt or the VS Code terminal)."},
    {msgNextStep2, "  2. Run 'yav login <email>' once for each Claude account."},
    {msgNextStep3, "  3. Run 'yav' at any time to switch accounts."},
    {msgNextStep4, "  4. Run 'yav lang vi' or 'yav lang en' to change the language."},
    {msgConfirmUninstall, "Remove yav from this computer? Saved accounts in %s are kept. [y/N] "},
    {msgUninstalled, "yav was removed. To delete the saved accounts as well, delete %s."},
    {msgPressEnter, "Press Enter to close this window."},
    {msgLangStatus, "Language: %s (%s), %s"},
    {msgLangFromEnv, "set by the YAV_LANG environment variable"},
    {msgLangFromConfig, "set with 'yav lang'"},
    {msgLangFromSystem, "detected from the system"},
    {msgLangSet, "Language set to %s."},
    {msgLangFollowsSystem, "The language now follows the system: %s."},
    {msgLangEnvOverrides, "Note: YAV_LANG=%s overrides this setting."},
    {msgErrNotLoggedIn, "Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'"},
    {msgErrNoProfile, "No such profile %q; see 'yav ls'"},
    {msgErrDeviceName, "Invalid name %q: Windows keeps it for a device; choose another"},
    {msgErrInvalidName,
     "Invalid name %q: use up to 64 letters, digits or . _ - @ +, not starting with -"},
    {msgErrAmbiguous, "%q matches several profiles (%s); type more characters"},
    {msgErrCLINotFound, "'claude' not found in PATH; install the Claude Code CLI first"},
    {msgErrCommandFailed, "'claude %s' failed: %v"},
    {msgErrInvalidEmail, "Invalid email %q"},
    {msgErrArgCount, "Wrong number of arguments; usage: %s (see 'yav %s --help')"},
    {msgErrUnknownFlag, "Unknown flag %q; see 'yav --help'"},
    {msgErrUnknownCommand, "Unknown command %q; see 'yav --help'"},
    {msgErrLiveNotSaved,
     "The logged-in account (%s) is not saved; run 'yav add' first so you do not lose that login"},
    {msgErrAlreadySaved, "Account %s is already saved as %q (run 'yav rm %s' to rename it)"},
    {msgErrNameTaken, "Profile %q already exists for a different account"},
    {msgErrInvalidChoice, "Invalid choice %q"},
    {msgErrReservedName, "Name %q is a yav command; choose another name"},
    {msgErrInstallFailed, "Installation failed: %v"},
    {msgErrOlderYavRunning,
     "An older yav is still running from %s, so the installed copy cannot be replaced yet; "
     "nothing was lost, yav is installed as it was. Close that yav and run yav install again"},
    {msgErrUninstallFailed, "Uninstall failed: %v"},
    {msgErrUnknownLang, "Unknown language %q; use en, vi or auto"},
    {msgWaitingForYav, "Waiting for another yav command to finish..."},
    {msgWaitingForClaude, "Waiting for Claude Code to finish writing its login..."},
    {msgErrLockBusy,
     "Claude Code has held the lock %s for over 10 seconds; if no Claude Code is running, delete "
     "that empty folder and try again"},
    {msgErrLockOld,
     "Claude Code's lock %s was left behind by a program that has ended, and yav cannot remove "
     "it; delete that empty folder and try again"},
    {msgErrLockFile,
     "A file is where Claude Code keeps its lock folder %s, so neither Claude Code nor yav can "
     "lock there; see what that file is, move it elsewhere and try again"},
    {msgErrLockFull,
     "The folder %s, where Claude Code keeps a lock, holds files, so it is no lock of Claude "
     "Code's; see what is in it, move it elsewhere and try again"},
    {msgNextStep1Unix, "  1. Open a new terminal window."},
    {msgErrNoAccountId,
     "The logged-in account (%s) has no account id in Claude Code's config, so yav could never "
     "match a profile of it; it was not saved"},
    {msgErrLoginCanceled, "Login canceled; nothing new was saved"},
    {msgErrFolderInTheWay, "A folder is in the way at %s; move or delete it and try again"},
    {msgErrDamagedProfile,
     "The profile file %s is damaged (not one JSON value); save that account again with 'yav "
     "add' while it is logged in"},
    {msgErrLiveNotSavedName,
     "The logged-in account (%s) is not saved; run 'yav add <name>' first so you do not lose that "
     "login"},
    {msgErrNeedsName,
     "The e-mail address %s cannot be a profile name; save this login with 'yav add <name>'"},
    {msgErrEmptyLive, "Claude Code's credentials file %s is empty: it holds no login to save"},
    {msgErrEmptyProfile,
     "The profile file %s is empty; save that account again with 'yav add' while it is logged in"},
    {msgErrSwitchUndone, "The switch did not happen: %s. Claude Code's files are as they were"},
    {msgErrSwitchSplit, "The switch stopped halfway (%s); the next yav command puts it right"},
    {msgEmptyLive, "Claude Code's credentials file %s was empty; nothing was saved from it"},
    {msgErrEmptyLiveItem, "Claude Code's Keychain item %q is empty: it holds no login to save"},
    {msgEmptyLiveItem, "Claude Code's Keychain item %q was empty; nothing was saved from it"},
    {msgErrKeychainRead,
     "Cannot read Claude Code's login from the Keychain item %q: security exit status %d%s"},
    {msgErrKeychainWrite,
     "Cannot write Claude Code's login into the Keychain item %q: security exit status %d%s"},
    {msgErrKeychainDelete,
     "Cannot delete the Keychain item %q of Claude Code's login: security exit status %d%s"},
    {msgErrKeychainNotStored,
     "The Keychain item %q does not hold what yav wrote into it, though security reported no "
     "error"},
    {msgErrKeychainTooLong,
     "Claude Code's login (%d bytes) is too long to hand to the Keychain on standard input; yav "
     "never puts it on a command line, so nothing was written"},
    {msgKeptUnknown,
     "Claude Code's login belongs to no account yav can name, so it was kept in %s"},
    {msgKeptPrevious,
     "The new credentials of %s are not a login yav knows; its previous ones were kept in %s"},
    {msgFinishedSwitch, "Finished a switch to %s that was cut off"},
    {msgKeptCutOff,
     "Finished a switch to %s that was cut off; Claude Code had changed its login since, so that "
     "login was kept in %s"},
    {msgStrayNote,
     "The note of a switch at %s names no saved account (%q); nothing was installed from it, and "
     "it was left for you to look at"},
    {msgCutOffPending,
     "A switch to %s was cut off halfway and Claude Code's files are busy; the next yav command "
     "will finish it, and until then the logged-in account cannot be told"},
    {msgPathTypeLeftAlone,
     "  Your Path setting has a type yav does not change (%s); add %s to it yourself"},
    {msgPathTooLong,
     "  Your Path setting would grow to %d characters with %s on it, past the %d Windows keeps; "
     "it was left as it was: make room in it and run yav install again"},
    {msgSectionSessions, "SESSION COMMANDS"},
    {msgArgClaudeArgs, "args..."},
    {msgRunShort, "Run Claude Code as a saved account, in this terminal only"},
    {msgRunLong,
     "Starts claude with the given arguments as the chosen account, while the rest of the "
     "computer keeps the account it uses. A unique prefix of the name is enough.\nThe account "
     "gets a folder of its own in ~/.yavhome/sessions, set up from its profile, with your "
     "settings, CLAUDE.md, commands, agents, skills and plugins linked from ~/.claude. More "
     "terminals can run the same account at once.\nWhen the last one ends, yav saves the "
     "account's newest tokens back into its profile. Until then, 'yav <name>', 'yav rm' and 'yav "
     "logout' leave that account alone.\nyav exits with claude's exit status."},
    {msgRunExPlain, "Claude Code as work here, whatever the computer uses"},
    {msgRunExArgs, "Arguments after the name go to claude"},
    {msgShellShort, "Open a shell whose Claude Code uses a saved account"},
    {msgShellLong,
     "Starts your shell ($SHELL; on Windows PowerShell or Command Prompt, whichever started yav) "
     "with Claude Code set to the chosen account, as 'yav run' does. Every claude started in "
     "that shell uses the account.\nWhen the shell exits, yav saves the account's newest tokens "
     "back into its profile."},
    {msgShellEx, "A shell for the personal account"},
    {msgSessionLegend, "(+) In use by 'yav run' or 'yav shell'"},
    {msgRecoveredSession,
     "The session of %q ended without yav; its login is saved back into the profile"},
    {msgErrSessionRunning,
     "%q is in use by 'yav run' or 'yav shell' in another terminal; end that first"},
    {msgErrLiveInSession,
     "%q, the live account, is in use by 'yav run' or 'yav shell' in another terminal; end "
     "that first, or use 'yav run %s'"},
    {msgErrInsideSession,
     "This terminal runs Claude Code as %q (a yav session); run this command in another "
     "terminal"},
    {msgErrSessionFolder, "Cannot prepare the session folder %s: %s"},
    {msgErrSessionLink,
     "%s is a link, and yav writes nothing through one: remove the link (what it leads to "
     "stays) and try again"},
    {msgSessionDamaged,
     "The session folder %s of %q could not be put right (%s); its tokens are kept in %s. If %q "
     "no longer works, run 'yav login %s' to log in again, or 'yav rm %s'"},
    {msgSessionDamagedNothingKept,
     "The session folder %s of %q could not be put right (%s), and it held no tokens to keep. If "
     "%q no longer works, run 'yav login %s' to log in again, or 'yav rm %s'"},
    {msgSessionLoggedOut,
     "The session of %q ended logged out. The profile still holds its tokens from before, which "
     "the logout may have revoked: run 'yav login %s' to log in again, or 'yav rm %s'"},
    {msgNextShort, "Switch to the saved account with the most room"},
    {msgNextLong,
     "Switches, as 'yav <name>' does, to the saved account with the lowest 5-hour use, then the "
     "lowest weekly use, as the status line last recorded them. A window whose reset time has "
     "passed counts as 0%; accounts never seen come after all the others.\nThe account in use "
     "is kept only when no other account has room. Needs the status line: see 'yav statusline'."},
    {msgStatuslineShort, "Show the account and its usage in Claude Code's status line"},
    {msgStatuslineLong,
     "Claude Code runs this command after each message and shows the line it prints: the "
     "profile of the session's account, its plan, and the 5-hour and weekly use with the reset "
     "time. It also records each account's latest figures for 'yav ls' and 'yav next'.\n'yav "
     "statusline --install' sets it up in Claude Code's settings.json (backed up first), unless "
     "you have a status line of your own."},
    {msgStatuslineExInstall, "Set it up in Claude Code"},
    {msgArgInstallFlag, "--install"},
    {msgColUsage, "Usage"},
    {msgUsageFiveHour, "5h %s"},
    {msgUsageWeek, "week %s"},
    {msgUsageReset, "reset"},
    {msgAgeNow, "just now"},
    {msgAgeMinutes, "%d min ago"},
    {msgAgeHours, "%d h ago"},
    {msgAgeDays, "%d days ago"},
    {msgStatusNoAccount, "not logged in"},
    {msgStatusCutOff, "switch to %s cut off: run yav"},
    {msgStatusResets, "(resets %s)"},
    {msgErrStatusLineTaken,
     "%s already has a status line of yours, so yav leaves it; to see yav's line too, run 'yav "
     "statusline' from your own command, or remove yours and try again"},
    {msgErrSettingsReadOnly,
     "%s is read-only, so yav leaves it as it is; make it writable and try again, or add yav's "
     "status line to it yourself"},
    {msgSettingsBackedUp, "Backed up Claude Code's settings to %s"},
    {msgStatusLineInstalled,
     "Claude Code's status line now shows the account and its usage (%s); it starts with the "
     "next message"},
    {msgNextReasonKnown, "the most room: %s"},
    {msgNextReasonUnknown, "its usage was never seen, and no account seen has room"},
    {msgNextChose, "Chose %q: %s"},
    {msgNextStay, "Staying on %q: no other account has room"},
    {msgErrNextNone, "No saved account to switch to; add one with 'yav login <email>'"},
    {msgErrAllAtLimit, "Every account is at its limit"},
    {msgErrAllAtLimitUntil,
     "Every account is at its limit; the first to have room again is %q at %s"},
    {msgNextStep5,
     "  5. Run 'yav statusline --install' to see the account and its usage in Claude Code."},
    {msgArgListFormat, "--json|--names"},
    {msgArgJsonFlag, "--json"},
    {msgExJson, "For scripts: one JSON document"},
    {msgArgShell, "shell"},
    {msgCompletionShort, "Print a tab-completion script for a shell"},
    {msgCompletionLong,
     "Prints the script that completes yav's commands, the names of your profiles and the "
     "values of 'yav lang' when you press Tab. The README says how to load it in each shell."},
    {msgCompletionExBash, "In ~/.bashrc"},
    {msgCompletionExPowerShell, "In your PowerShell profile"},
    {msgErrUnknownShell, "No completion for %q; use bash, zsh, fish or powershell"},
    {msgNextStepCompletion,
     "  6. For Tab completion in PowerShell, add this line to your $PROFILE: yav completion "
     "powershell | Out-String | Invoke-Expression"},
});

}  // namespace yav::cli
