// The command table and its lookup.
#include <string>
#include <type_traits>

#include "cli/app.hpp"

namespace yav::cli {

namespace {

// The one adapter from the table's handler to a command's method, whichever
// of the run's pieces that method takes.
template <auto method>
Error handle(App& app, const Context& ctx, const std::string& arg,
             const std::vector<std::string>& passed) {
  using M = decltype(method);
  if constexpr (std::is_invocable_v<M, App&, const Context&, const std::string&,
                                    const std::vector<std::string>&>) {
    return (app.*method)(ctx, arg, passed);
  } else if constexpr (std::is_invocable_v<M, App&, const Context&, const std::string&>) {
    return (app.*method)(ctx, arg);
  } else if constexpr (std::is_invocable_v<M, App&, const Context&>) {
    return (app.*method)(ctx);
  } else if constexpr (std::is_invocable_v<M, App&, const std::string&,
                                           const std::vector<std::string>&>) {
    return (app.*method)(arg, passed);
  } else if constexpr (std::is_invocable_v<M, App&, const std::string&>) {
    return (app.*method)(arg);
  } else {
    return (app.*method)();
  }
}

const Argument kProfileName{MsgArgName, true, Completes::Profiles};

}  // namespace

const std::vector<Command> kCommands = {
    {.name = "use",
     .arg = kProfileName,
     .section = MsgSectionAccount,
     .summary = MsgUseShort,
     .details = MsgUseLong,
     .examples = {{"yav use " + std::string(kSampleAlice), MsgUseExFull},
                  {"yav alice", MsgUseExPrefix}},
     .run = handle<&App::cmdUse>,
     .showsLogin = true},
    {.name = "ls",
     .aliases = {"list"},
     .arg = {MsgArgListFormat, false, Completes::Words, {"--json", "--names"}},
     .section = MsgSectionAccount,
     .summary = MsgListShort,
     .details = MsgListLong,
     .examples = {{"yav ls"}, {"yav ls --json", MsgExJson}},
     .run = handle<&App::cmdList>,
     .showsLogin = true,
     .onlyLooks = true,
     .waitsForYav = false},
    {.name = "current",
     .aliases = {"whoami"},
     .arg = {MsgArgJsonFlag, false, Completes::Words, {"--json"}},
     .section = MsgSectionAccount,
     .summary = MsgCurrentShort,
     .details = MsgCurrentLong,
     .examples = {{"yav current"}, {"yav current --json", MsgExJson}},
     .run = handle<&App::cmdCurrent>,
     .showsLogin = true,
     .waitsForYav = false},
    {.name = "add",
     .aliases = {"save"},
     // It names a profile that does not exist yet.
     .arg = {MsgArgName},
     .section = MsgSectionAccount,
     .summary = MsgAddShort,
     .details = MsgAddLong,
     .examples = {{"yav add", MsgAddExEmail}, {"yav add work", MsgAddExCustom}},
     .run = handle<&App::cmdAdd>,
     .showsLogin = true},
    {.name = "next",
     // --auto is the status line's, so it completes nothing.
     .arg = {MsgArgAutoFlag},
     .section = MsgSectionAccount,
     .summary = MsgNextShort,
     .details = MsgNextLong,
     .examples = {{"yav next"}},
     .run = handle<&App::cmdNext>,
     .showsLogin = true,
     .takesHidden = true},
    {.name = "auto",
     .arg = {MsgArgOnOff, false, Completes::Words, {"on", "off"}},
     .passes = MsgArgAtPercent,
     .section = MsgSectionAccount,
     .summary = MsgAutoShort,
     .details = MsgAutoLong,
     .examples = {{"yav auto on", MsgAutoExOn},
                  {"yav auto on --at 90", MsgAutoExAt},
                  {"yav auto", MsgAutoExShow},
                  {"yav auto off"}},
     .run = handle<&App::cmdAuto>,
     .touchesLogin = false},
    {.name = "rm",
     .aliases = {"remove"},
     .arg = kProfileName,
     .section = MsgSectionAccount,
     .summary = MsgRemoveShort,
     .details = MsgRemoveLong,
     .examples = {{"yav rm bob"}},
     .run = handle<&App::cmdRemove>},
    {.name = "run",
     .arg = kProfileName,
     .passes = MsgArgClaudeArgs,
     .section = MsgSectionSessions,
     .summary = MsgRunShort,
     .details = MsgRunLong,
     .examples = {{"yav run work", MsgRunExPlain}, {"yav run work --continue", MsgRunExArgs}},
     .run = handle<&App::cmdRun>},
    {.name = "shell",
     .arg = kProfileName,
     .section = MsgSectionSessions,
     .summary = MsgShellShort,
     .details = MsgShellLong,
     .examples = {{"yav shell personal", MsgShellEx}},
     .run = handle<&App::cmdShell>},
    {.name = "login",
     .arg = {MsgArgEmail},
     .section = MsgSectionAuth,
     .summary = MsgLoginShort,
     .details = MsgLoginLong,
     .examples = {{"yav login " + std::string(kSampleBob)}},
     .run = handle<&App::cmdLogin>,
     .showsLogin = true},
    {.name = "logout",
     .section = MsgSectionAuth,
     .summary = MsgLogoutShort,
     .details = MsgLogoutLong,
     .examples = {{"yav logout"}},
     .run = handle<&App::cmdLogout>,
     .showsLogin = true},
    {.name = "install",
     .section = MsgSectionSetup,
     .summary = MsgInstallShort,
     .details = MsgInstallLong,
     .examples = {{"yav install"}},
     .run = handle<&App::cmdInstall>},
    {.name = "uninstall",
     .section = MsgSectionSetup,
     .summary = MsgUninstallShort,
     .details = MsgUninstallLong,
     .examples = {{"yav uninstall"}},
     .run = handle<&App::cmdUninstall>},
    {.name = "lang",
     .aliases = {"language"},
     .arg = {MsgArgLang, false, Completes::Words, {"en", "vi", "auto"}},
     .section = MsgSectionSetup,
     .summary = MsgLangShort,
     .details = MsgLangLong,
     .examples = {{"yav lang", MsgLangExShow},
                  {"yav lang vi", MsgLangExVi},
                  {"yav lang en", MsgLangExEn},
                  {"yav lang auto", MsgLangExAuto}},
     .run = handle<&App::cmdLang>,
     .onlyLooks = true,
     .waitsForYav = false},
    {.name = "statusline",
     .arg = {MsgArgInstallFlag, false, Completes::Words, {"--install"}},
     .section = MsgSectionSetup,
     .summary = MsgStatuslineShort,
     .details = MsgStatuslineLong,
     .examples = {{"yav statusline --install", MsgStatuslineExInstall}},
     .run = handle<&App::cmdStatusline>,
     .forPrograms = true,
     .ignoresOthers = true},
    {.name = "completion",
     .arg = {MsgArgShell, true, Completes::Words, {"bash", "zsh", "fish", "powershell"}},
     .section = MsgSectionSetup,
     .summary = MsgCompletionShort,
     .details = MsgCompletionLong,
     .examples = {{"eval \"$(yav completion bash)\"", MsgCompletionExBash},
                  {"yav completion powershell | Out-String | Invoke-Expression",
                   MsgCompletionExPowerShell}},
     .run = handle<&App::cmdCompletion>,
     .touchesLogin = false,
     .forPrograms = true},
    {.name = "help",
     .arg = {MsgArgCommand, false, Completes::Commands},
     .section = MsgSectionOther,
     .summary = MsgHelpShort,
     .details = MsgHelpLong,
     .examples = {{"yav help login"}},
     .run = handle<&App::cmdHelp>,
     .touchesLogin = false},
    {.name = "version",
     .section = MsgSectionOther,
     .summary = MsgVersionShort,
     .details = MsgVersionLong,
     .examples = {{"yav version"}},
     .run = handle<&App::cmdVersion>,
     .touchesLogin = false},
};

const std::vector<MsgKey> sectionOrder = {MsgSectionAccount, MsgSectionSessions, MsgSectionAuth,
                                          MsgSectionSetup, MsgSectionOther};

const Command* findCommand(std::string_view word) {
  for (const Command& c : kCommands) {
    if (c.name == word) return &c;
    for (const std::string& a : c.aliases) {
      if (a == word) return &c;
    }
  }
  return nullptr;
}

bool isCommandName(std::string_view word) {
  return findCommand(word) != nullptr;
}

bool hasHelpFlag(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

}  // namespace yav::cli
