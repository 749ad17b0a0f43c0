// The English catalog, every key with its text.
#include "cli/messages.hpp"

namespace yav::cli {

constexpr Catalog messagesEN = makeCatalog({
    {MsgNone, ""},
    {MsgTitle, "yav - switch Claude Code (CLI and VS Code) between saved accounts"},
    {MsgUsage, "USAGE"},
    {MsgAliases, "ALIASES"},
    {MsgDescription, "DESCRIPTION"},
    {MsgFlags, "FLAGS"},
    {MsgExamples, "EXAMPLES"},
    {MsgUsageMenu, "Open the account menu"},
    {MsgUsageSwitch, "Switch to a saved account"},
    {MsgUsageCommand, "Run a command"},
    {MsgFlagHelp, "Show help"},
    {MsgFlagVersion, "Show the version"},
    {MsgExampleMenu, "Pick an account from the menu"},
    {MsgExampleSwitch, "Switch to alice@example.com"},
    {MsgExampleLogin, "Log in and save a new account"},
    {MsgExampleList, "List saved accounts"},
    {MsgExampleLang, "Show yav in Vietnamese"},
    {MsgHelpFooter, "Run 'yav help <command>' or 'yav <command> --help' for details on a command."},
    {MsgSectionAccount, "ACCOUNT COMMANDS"},
    {MsgSectionAuth, "AUTHENTICATION COMMANDS"},
    {MsgSectionSetup, "SETUP COMMANDS"},
    {MsgSectionOther, "OTHER COMMANDS"},
    {MsgArgName, "name"},
    {MsgArgEmail, "email"},
    {MsgArgCommand, "command"},
    {MsgArgArgument, "argument"},
    {MsgArgLang, "en|vi|auto"},
    {MsgUseShort, "Switch to a saved account"},
    {MsgUseLong,
     "Saves the current account's latest tokens to its profile, then makes Claude Code use the "
     "chosen profile.\nYou can also run 'yav <name>', and a unique prefix of the name is enough "
     "(case-insensitive).\nClaude Code sessions that are running use the new account from their "
     "next message."},
    {MsgUseExFull, "Full name"},
    {MsgUseExPrefix, "Short form with a prefix"},
    {MsgListShort, "List saved accounts"},
    {MsgListLong,
     "Shows a table of saved accounts with profile name, email, plan and login expiration date. * "
     "marks the active account.\n--json prints the same as one JSON document for scripts (see "
     "the README); --names prints the profile names alone, one a line."},
    {MsgCurrentShort, "Show the active account"},
    {MsgCurrentLong,
     "Prints the profile name, email and plan of the account Claude Code is logged in with.\n"
     "--json prints them as one JSON document for scripts, {\"loggedIn\": false} when there is "
     "no login."},
    {MsgAddShort, "Save the logged-in account as a profile"},
    {MsgAddLong,
     "Saves the account Claude Code is logged in with. Without a name, the email is used as the "
     "profile name."},
    {MsgAddExEmail, "Profile name = email"},
    {MsgAddExCustom, "Custom profile name"},
    {MsgRemoveShort, "Delete a saved account"},
    {MsgRemoveLong,
     "Deletes a saved profile after confirmation. The account Claude Code is logged in with is not "
     "affected."},
    {MsgLoginShort, "Log in to a new account and save it"},
    {MsgLoginLong,
     "Saves the current account, runs 'claude auth login' (opens the browser with the email "
     "pre-filled), then saves the new account as a profile named after its email.\nCheck the "
     "account in the browser before you click Authorize. If claude.ai is signed in to another "
     "account, open the link in a private window."},
    {MsgLogoutShort, "Log out of the active account and delete its profile"},
    {MsgLogoutLong,
     "Runs 'claude auth logout', then deletes the account's profile, because logging out may "
     "revoke "
     "the saved tokens.\nYou do not need it to switch accounts; use 'yav <name>' or 'yav login' "
     "instead."},
    {MsgInstallShort, "Install yav for the current user"},
    {MsgInstallLong,
     "Copies yav to a per-user folder (%LOCALAPPDATA%\\Programs\\yav on Windows, ~/.local/bin on "
     "Linux) and adds it to your PATH. No administrator rights are needed.\nDouble-clicking "
     "yav.exe "
     "does the same. Run it again to update an installed copy."},
    {MsgUninstallShort, "Remove yav from this computer"},
    {MsgUninstallLong,
     "Removes yav from your PATH and deletes the installed copy. Saved accounts in ~/.yavhome are "
     "kept;\ndelete that folder to remove them as well."},
    {MsgLangShort, "Show or change the display language"},
    {MsgLangLong,
     "Without an argument, shows the current language and where it comes from.\n'vi' or 'en' saves "
     "your choice; 'auto' follows the system language again.\nThe YAV_LANG environment variable "
     "(en "
     "or vi) overrides the saved choice."},
    {MsgLangExShow, "Show the current language"},
    {MsgLangExVi, "Switch to Vietnamese"},
    {MsgLangExEn, "Switch to English"},
    {MsgLangExAuto, "Follow the system language"},
    {MsgHelpShort, "Show help for yav or for a command"},
    {MsgHelpLong,
     "Without a command, shows the general help. With a command, shows that command's help (same "
     "as "
     "'yav <command> --help')."},
    {MsgVersionShort, "Show the version"},
    {MsgVersionLong, "Prints the yav version."},
    {MsgAlreadyUsing, "Already using %q (%s)"},
    {MsgSwitched, "Switched to %q (%s)"},
    {MsgSaved, "Saved %q (%s)"},
    {MsgNoProfiles, "No saved accounts. Add one with 'yav login <email>'."},
    {MsgOneProfile, "1 saved account:"},
    {MsgNProfiles, "%d saved accounts:"},
    {MsgNotSaved, "(Not saved)"},
    {MsgConfirmRemove, "Delete profile %q? [y/N] "},
    {MsgCanceled, "Canceled"},
    {MsgRemoved, "Deleted %q (the logged-in account is not affected)"},
    {MsgLoggedIn, "Logged in and saved profile %q"},
    {MsgConfirmLogout, "Log %s out of Claude Code? [y/N] "},
    {MsgConfirmLogoutRemove, "Log %s out of Claude Code and delete profile %q? [y/N] "},
    {MsgLoggedOut, "Logged out %s. Run 'yav <name>' or 'yav login' to use another account."},
    {MsgMenuPrompt, "Choose a number (Enter to quit): "},
    {MsgRunningFollows,
     "Note: Claude Code is running with these files; its sessions use the new account from their "
     "next message."},
    {MsgTwoConfigs,
     "Note: both %s and %s exist; Claude Code uses the first as its config, and so does yav, "
     "which leaves both files as they are."},
    {MsgColProfile, "Profile"},
    {MsgColEmail, "Email"},
    {MsgColPlan, "Plan"},
    {MsgColExpires, "Login expires"},
    {MsgActiveLegend, "(*) Active"},
    {MsgExpired, "%s (expired)"},
    {MsgExpiresToday, "%s (today)"},
    {MsgExpiresInOneDay, "%s (in 1 day)"},
    {MsgExpiresInDays, "%s (in %d days)"},
    {MsgWelcome, "Welcome to yav, the Claude Code account switcher."},
    {MsgConfirmInstall, "Install yav for your user account? [Y/n] "},
    {MsgInstalling, "Installing yav for your user account..."},
    {MsgInstalledAt, "  Installed %s"},
    {MsgPathAdded, "  Added %s to your PATH"},
    {MsgPathHint, "  Add %s to your PATH to run yav from any terminal"},
    {MsgCLIMissing, "Claude Code is not installed yet. Install it first: %s"},
    {MsgConfirmSaveCurrent, "Save the account you are logged in with (%s) now? [Y/n] "},
    {MsgSaveFailed, "Could not save it: %s"},
    {MsgNextSteps, "Next steps:"},
    {MsgNextStep1,
     "  1. Open a new terminal window (PowerShell, Command Prompt or the VS Code terminal)."},
    {MsgNextStep2, "  2. Run 'yav login <email>' once for each Claude account."},
    {MsgNextStep3, "  3. Run 'yav' at any time to switch accounts."},
    {MsgNextStep4, "  4. Run 'yav lang vi' or 'yav lang en' to change the language."},
    {MsgConfirmUninstall, "Remove yav from this computer? Saved accounts in %s are kept. [y/N] "},
    {MsgUninstalled, "yav was removed. To delete the saved accounts as well, delete %s."},
    {MsgPressEnter, "Press Enter to close this window."},
    {MsgLangStatus, "Language: %s (%s), %s"},
    {MsgLangFromEnv, "set by the YAV_LANG environment variable"},
    {MsgLangFromConfig, "set with 'yav lang'"},
    {MsgLangFromSystem, "detected from the system"},
    {MsgLangSet, "Language set to %s."},
    {MsgLangFollowsSystem, "The language now follows the system: %s."},
    {MsgLangEnvOverrides, "Note: YAV_LANG=%s overrides this setting."},
    {MsgErrNotLoggedIn, "Not logged in to Claude Code; run 'yav login [email]' or 'yav <name>'"},
    {MsgErrNoProfile, "No such profile %q; see 'yav ls'"},
    {MsgErrDeviceName, "Invalid name %q: Windows keeps it for a device; choose another"},
    {MsgErrOwnFileName,
     "Invalid name %q: yav keeps files of its own by names starting with .yav; choose another"},
    {MsgErrTrailingDotName,
     "Invalid name %q: Windows drops the dot at its end and would read another name; choose "
     "another"},
    {MsgErrInvalidName,
     "Invalid name %q: use up to 64 letters, digits or . _ - @ +, not starting with -"},
    {MsgErrAmbiguous, "%q matches several profiles (%s); type more characters"},
    {MsgErrCLINotFound, "'claude' not found in PATH; install the Claude Code CLI first"},
    {MsgErrCommandFailed, "'claude %s' failed: %v"},
    {MsgErrInvalidEmail, "Invalid email %q"},
    {MsgErrArgCount, "Wrong number of arguments; usage: %s (see 'yav %s --help')"},
    {MsgErrUnknownFlag, "Unknown flag %q; see 'yav --help'"},
    {MsgErrUnknownCommand, "Unknown command %q; see 'yav --help'"},
    {MsgErrLiveNotSaved,
     "The logged-in account (%s) is not saved; run 'yav add' first so you do not lose that login"},
    {MsgErrAlreadySaved, "Account %s is already saved as %q (run 'yav rm %s' to rename it)"},
    {MsgErrNameTaken, "Profile %q already exists for a different account"},
    {MsgErrInvalidChoice, "Invalid choice %q"},
    {MsgErrReservedName, "Name %q is a yav command; choose another name"},
    {MsgErrInstallFailed, "Installation failed: %v"},
    {MsgErrOlderYavRunning,
     "An older yav is still running from %s, so the installed copy cannot be replaced yet; "
     "nothing was lost, yav is installed as it was. Close that yav and run yav install again"},
    {MsgErrUninstallFailed, "Uninstall failed: %v"},
    {MsgErrUnknownLang, "Unknown language %q; use en, vi or auto"},
    {MsgWaitingForYav, "Waiting for another yav command to finish..."},
    {MsgWaitingForClaude, "Waiting for Claude Code to finish writing its login..."},
    {MsgErrLockBusy,
     "Claude Code has held the lock %s for over 10 seconds; if no Claude Code is running, delete "
     "that empty folder and try again"},
    {MsgErrLockOld,
     "Claude Code's lock %s was left behind by a program that has ended, and yav cannot remove "
     "it; delete that empty folder and try again"},
    {MsgErrLockFile,
     "A file is where Claude Code keeps its lock folder %s, so neither Claude Code nor yav can "
     "lock there; see what that file is, move it elsewhere and try again"},
    {MsgErrLockFull,
     "The folder %s, where Claude Code keeps a lock, holds files, so it is no lock of Claude "
     "Code's; see what is in it, move it elsewhere and try again"},
    {MsgNextStep1Unix, "  1. Open a new terminal window."},
    {MsgErrNoAccountId,
     "The logged-in account (%s) has no account id in Claude Code's config, so yav could never "
     "match a profile of it; it was not saved"},
    {MsgErrSplitLogin,
     "The tokens in %s belong to another account than the one %s names, so they were not saved "
     "under it; log in again with 'yav login' to make the two agree"},
    {MsgErrSharedCredentials,
     "%s is the credentials file of two configs that name different accounts (%s and %s), and "
     "whose tokens it holds cannot be told; nothing was changed. Use one claude folder per "
     "account: unset CLAUDE_CONFIG_DIR, or point it at a folder of its own"},
    {MsgErrLoginCanceled, "Login canceled; nothing new was saved"},
    {MsgErrFolderInTheWay, "A folder is in the way at %s; move or delete it and try again"},
    {MsgErrDamagedProfile,
     "The profile file %s is damaged (not one JSON value); save that account again with 'yav "
     "add' while it is logged in"},
    {MsgErrLiveNotSavedName,
     "The logged-in account (%s) is not saved; run 'yav add <name>' first so you do not lose that "
     "login"},
    {MsgErrNeedsName,
     "The e-mail address %s cannot be a profile name; save this login with 'yav add <name>'"},
    {MsgErrEmptyLive, "Claude Code's credentials file %s is empty: it holds no login to save"},
    {MsgErrEmptyProfile,
     "The profile file %s is empty; save that account again with 'yav add' while it is logged in"},
    {MsgErrConfigChanged,
     "%s was written by another program while yav read it; nothing was changed. Try again"},
    {MsgErrConfigTooLarge,
     "%s is larger than Claude Code can read (%d MB); yav reads none of it and changes nothing"},
    {MsgErrSwitchUndone, "The switch did not happen: %s. Claude Code's files are as they were"},
    {MsgErrSwitchSplit, "The switch stopped halfway (%s); the next yav command puts it right"},
    {MsgEmptyLive, "Claude Code's credentials file %s was empty; nothing was saved from it"},
    {MsgErrEmptyLiveItem, "Claude Code's Keychain item %q is empty: it holds no login to save"},
    {MsgEmptyLiveItem, "Claude Code's Keychain item %q was empty; nothing was saved from it"},
    {MsgErrKeychainRead,
     "Cannot read Claude Code's login from the Keychain item %q: security exit status %d%s"},
    {MsgErrKeychainWrite,
     "Cannot write Claude Code's login into the Keychain item %q: security exit status %d%s"},
    {MsgErrKeychainDelete,
     "Cannot delete the Keychain item %q of Claude Code's login: security exit status %d%s"},
    {MsgErrKeychainNotStored,
     "The Keychain item %q does not hold what yav wrote into it, though security reported no "
     "error"},
    {MsgErrKeychainTooLong,
     "Claude Code's login (%d bytes) is too long to hand to the Keychain on standard input; yav "
     "never puts it on a command line, so nothing was written"},
    {MsgErrKeychainNoAnswer,
     "The Keychain gave no answer about the item %q within %d seconds (is a Keychain dialog "
     "waiting?); yav stopped rather than keep Claude Code's files locked"},
    {MsgKeptUnknown,
     "Claude Code's login belongs to no account yav can name, so it was kept in %s"},
    {MsgKeptStalePlaintext,
     "Claude Code's plaintext file %s was older than its login in the Keychain, so it was kept in "
     "%s"},
    {MsgStraySecurity,
     "Claude Code runs the security program that PATH finds first, which here is %s, not "
     "/usr/bin/security: Claude Code may not find its login in the Keychain or keep it there "
     "(yav itself uses /usr/bin/security). Put /usr/bin ahead of that folder on PATH"},
    {MsgKeptBehindCredman,
     "Claude Code's plaintext file %s was older than its login in the Credential Manager, so it "
     "was kept in %s"},
    {MsgKeptPrevious,
     "The new credentials of %s are not a login yav knows; its previous ones were kept in %s"},
    {MsgFinishedSwitch, "Finished a switch to %s that was cut off"},
    {MsgKeptCutOff,
     "Finished a switch to %s that was cut off; Claude Code had changed its login since, so that "
     "login was kept in %s"},
    {MsgKeptInUse,
     "A session folder held tokens of %q, which is in use elsewhere with others; the profile was "
     "left as it was, and those tokens were kept in %s"},
    {MsgStrayNote,
     "The note of a switch at %s names no saved account (%q); nothing was installed from it, and "
     "it was left for you to look at"},
    {MsgCutOffPending,
     "A switch to %s was cut off halfway and Claude Code's files are busy; the next yav command "
     "will finish it, and until then the logged-in account cannot be told"},
    {MsgSwitchUnderWay,
     "A switch to %s is under way in another yav command; until it ends the logged-in account "
     "cannot be told"},
    {MsgPathTypeLeftAlone,
     "  Your Path setting has a type yav does not change (%s); add %s to it yourself"},
    {MsgPathTooLong,
     "  Your Path setting would grow to %d characters with %s on it, past the %d Windows keeps; "
     "it was left as it was: make room in it and run yav install again"},
    {MsgSectionSessions, "SESSION COMMANDS"},
    {MsgArgClaudeArgs, "args..."},
    {MsgRunShort, "Run Claude Code as a saved account, in this terminal only"},
    {MsgRunLong,
     "Starts claude with the given arguments as the chosen account, while the rest of the "
     "computer keeps the account it uses. A unique prefix of the name is enough.\nThe account "
     "gets a folder of its own in ~/.yavhome/sessions, set up from its profile, with your "
     "settings, CLAUDE.md, commands, agents, skills and plugins linked from ~/.claude. More "
     "terminals can run the same account at once.\nWhen the last one ends, yav saves the "
     "account's newest tokens back into its profile. Until then, 'yav <name>', 'yav rm' and 'yav "
     "logout' leave that account alone.\nyav exits with claude's exit status."},
    {MsgRunExPlain, "Claude Code as work here, whatever the computer uses"},
    {MsgRunExArgs, "Arguments after the name go to claude"},
    {MsgShellShort, "Open a shell whose Claude Code uses a saved account"},
    {MsgShellLong,
     "Starts your shell ($SHELL; on Windows PowerShell or Command Prompt, whichever started yav) "
     "with Claude Code set to the chosen account, as 'yav run' does. Every claude started in "
     "that shell uses the account.\nWhen the shell exits, yav saves the account's newest tokens "
     "back into its profile."},
    {MsgShellEx, "A shell for the personal account"},
    {MsgSessionLegend, "(+) In use by 'yav run' or 'yav shell'"},
    {MsgRecoveredSession,
     "The session of %q ended without yav; its login is saved back into the profile"},
    {MsgErrSessionRunning,
     "%q is in use by 'yav run' or 'yav shell' in another terminal; end that first"},
    {MsgErrLiveInSession,
     "%q, the live account, is in use by 'yav run' or 'yav shell' in another terminal; end "
     "that first, or use 'yav run %s'"},
    {MsgErrInsideSession,
     "This terminal runs Claude Code as %q (a yav session); run this command in another "
     "terminal"},
    {MsgErrLiveVarInYavFolder,
     "%s (%s) leads into yav's own folder %s, where no live login of Claude Code's belongs; "
     "point it at a folder of its own"},
    {MsgErrLivePathInYavFolder,
     "%s leads into yav's own folder %s, where no live login of Claude Code's belongs; make it "
     "a file or folder of its own"},
    {MsgErrSessionFolder, "Cannot prepare the session folder %s: %s"},
    {MsgErrSessionLink,
     "%s is a link, and yav writes nothing through one: remove the link (what it leads to "
     "stays) and try again"},
    {MsgSessionDamaged,
     "The session folder %s of %q could not be put right (%s); its tokens are kept in %s. If %q "
     "no longer works, run 'yav login %s' to log in again, or 'yav rm %s'"},
    {MsgSessionDamagedNothingKept,
     "The session folder %s of %q could not be put right (%s), and it held no tokens to keep. If "
     "%q no longer works, run 'yav login %s' to log in again, or 'yav rm %s'"},
    {MsgSessionDamagedStayed,
     "The session folder %s of %q could not be put right (%s); its tokens stay in it, untouched, "
     "and the next yav command tries again"},
    {MsgSessionLoggedOut,
     "The session of %q ended logged out. The profile still holds its tokens from before, which "
     "the logout may have revoked: run 'yav login %s' to log in again, or 'yav rm %s'"},
    {MsgNextShort, "Switch to the saved account with the most room"},
    {MsgNextLong,
     "Switches, as 'yav <name>' does, to the saved account with the most room, as the status "
     "line last recorded the figures, and only when it has more room than the account in use. "
     "An account has room while its 5-hour and weekly use are both under the threshold of 'yav "
     "auto' (95% unless set otherwise); a window whose reset time has passed counts as unused. "
     "The room is what is left of the scarcer window, weighed by the plan's size: Max 5x counts "
     "five times Pro, Max 20x twenty times. Ties go to the lower weekly use, then the earlier "
     "reset. An account never seen comes after those with room, before those without; one left "
     "at the threshold is not chosen again until that window starts afresh. Otherwise it stays "
     "and says why, and which account has room first, and when. Needs the status line: see "
     "'yav statusline'.\nInside a 'yav run' or 'yav shell' session (in Claude Code: ! yav "
     "next), it moves that session alone to the account with the most room that no other "
     "session and not the live files use; the account it leaves is saved first. Claude Code "
     "there goes on with the new account from its next message. In 'yav run' of the live "
     "account it switches the live files, that terminal's with them.\n--auto is how the "
     "status line starts it (see 'yav auto'), for the account and the window it saw reach the "
     "threshold: when the place is on another account by then, or below the threshold, or was "
     "moved away from in that window already, it does nothing."},
    {MsgStatuslineShort, "Show the account and its usage in Claude Code's status line"},
    {MsgStatuslineLong,
     "Claude Code runs this command after each message and shows the line it prints: the "
     "profile of the session's account, its plan, and the 5-hour and weekly use with the reset "
     "time. It also records each account's latest figures for 'yav ls' and 'yav next'.\n'yav "
     "statusline --install' sets it up in Claude Code's settings.json (backed up first), unless "
     "you have a status line of your own."},
    {MsgStatuslineExInstall, "Set it up in Claude Code"},
    {MsgArgInstallFlag, "--install"},
    {MsgColUsage, "Usage"},
    {MsgUsageFiveHour, "5h %s"},
    {MsgUsageWeek, "week %s"},
    {MsgUsageReset, "reset"},
    {MsgAgeNow, "just now"},
    {MsgAgeMinutes, "%d min ago"},
    {MsgAgeHours, "%d h ago"},
    {MsgAgeDays, "%d days ago"},
    {MsgStatusNoAccount, "not logged in"},
    {MsgStatusCutOff, "switch to %s cut off: run yav"},
    {MsgStatusSwitching, "switching to %s"},
    {MsgStatusResets, "(resets %s)"},
    {MsgErrStatusLineTaken,
     "%s already has a status line of yours, so yav leaves it; to see yav's line too, run 'yav "
     "statusline' from your own command, or remove yours and try again"},
    {MsgErrSettingsReadOnly,
     "%s is read-only, so yav leaves it as it is; make it writable and try again, or add yav's "
     "status line to it yourself"},
    {MsgSettingsBackedUp, "Backed up Claude Code's settings to %s"},
    {MsgStatusLineInstalled,
     "Claude Code's status line now shows the account and its usage (%s); it starts with the "
     "next message"},
    {MsgNextReasonKnown, "the most room: %s"},
    {MsgNextReasonWeighed, "the most room for its plan (%s): %s"},
    {MsgNextReasonUnknown, "its usage was never seen, and no account seen has room"},
    {MsgNextChose, "Chose %q: %s"},
    {MsgNextStay, "Staying on %q: no other account has room"},
    {MsgNextStayAlone,
     "Staying on %q: no other account is saved; add one with 'yav login <email>'"},
    {MsgNextStayBest, "Staying on %q: it has the most room: %s"},
    {MsgNextStayBusy, "Staying on %q: the accounts with room are in use elsewhere (%s)"},
    {MsgNextStayUntil, "Staying on %q: %s"},
    {MsgErrNextNone, "No saved account to switch to; add one with 'yav login <email>'"},
    {MsgNextStep5,
     "  5. Run 'yav statusline --install' to see the account and its usage in Claude Code."},
    {MsgArgListFormat, "--json|--names"},
    {MsgArgJsonFlag, "--json"},
    {MsgExJson, "For scripts: one JSON document"},
    {MsgArgShell, "shell"},
    {MsgCompletionShort, "Print a tab-completion script for a shell"},
    {MsgCompletionLong,
     "Prints the script that completes yav's commands, the names of your profiles and the "
     "values of 'yav lang' when you press Tab. The README says how to load it in each shell."},
    {MsgCompletionExBash, "In ~/.bashrc"},
    {MsgCompletionExPowerShell, "In your PowerShell profile"},
    {MsgErrUnknownShell, "No completion for %q; use bash, zsh, fish or powershell"},
    {MsgNextStepCompletion,
     "  6. For Tab completion in PowerShell, add this line to your $PROFILE: yav completion "
     "powershell | Out-String | Invoke-Expression"},
    {MsgSessionMoved,
     "This session moved from %q to %q: Claude Code here uses it from its next message, with "
     "the conversation kept; other terminals keep their accounts."},
    {MsgErrSessionMoved,
     "The session of %q runs as %q now (moved there by 'yav next'); end that session first, or "
     "run 'yav next' in it"},
    {MsgArgAutoFlag, "--auto"},
    {MsgArgOnOff, "on|off"},
    {MsgArgAtPercent, "--at N"},
    {MsgAutoShort, "Move on to the account with the most room when one runs out"},
    {MsgAutoLong,
     "With automatic rotation on, the status line watches the 5-hour and weekly use Claude Code "
     "hands it. When either reaches the threshold (95% unless --at N sets another), it starts "
     "'yav next --auto' for that session and returns at once: a 'yav run' or 'yav shell' "
     "session moves alone, a Claude Code on the live files moves with every other one there, "
     "each at its next message, with the conversation kept. It moves only to an account with "
     "more room (see 'yav next'), once per crossing, never while a move runs, and never back to "
     "an account it left until that window starts afresh; a switch you made since, or an "
     "account you switched to by hand while it was over the threshold, is left as you chose. "
     "The line shows '→ <to>' as the move starts and '<from> → <to>' until the next answer; "
     "after a message refused at the limit it asks you to send it again. With no account to "
     "go to it says which has room first, and when, and tries again then.\n'yav auto' shows "
     "the setting and the last moves, by hand or automatic. Off by default; needs the status "
     "line (see 'yav statusline')."},
    {MsgAutoExOn, "Turn it on at 95%"},
    {MsgAutoExAt, "Move on at 90% instead"},
    {MsgAutoExShow, "The setting and the last moves"},
    {MsgAutoIsOn,
     "Automatic rotation is on: a session moves to the account with the most room when its "
     "5-hour or weekly use reaches %d%%."},
    {MsgAutoIsOff, "Automatic rotation is off."},
    {MsgAutoRecent, "Last moves:"},
    {MsgAutoByHand, "by hand"},
    {MsgAutoEntry, "  %s  %s \u2192 %s (%s)"},
    {MsgAutoEntryNoRoom, "  %s  %s: %s (%s)"},
    {MsgAutoInSession, "in the session of %q"},
    {MsgErrAutoArgs, "Use 'yav auto', 'yav auto on [--at N]' or 'yav auto off'"},
    {MsgErrAutoPercent, "%q is no whole percentage from 1 to 100"},
    {MsgStatusNoRoom, "no account with room"},
    {MsgStatusNoRoomUntil, "no account with room until %s (%s)"},
    {MsgStatusRoomBusy, "the accounts with room are in use (%s)"},
    {MsgStatusSendAgain, "message not sent: send it again"},
});

}  // namespace yav::cli
