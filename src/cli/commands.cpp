// The command table and its lookup.
#include <string>

#include "cli/app.hpp"

namespace yav::cli {

const std::vector<Command> kCommands = {
    {"use",
     {},
     MsgArgName,
     true,
     MsgSectionAccount,
     MsgUseShort,
     MsgUseLong,
     {{"yav use " + std::string(kSampleAlice), MsgUseExFull}, {"yav alice", MsgUseExPrefix}},
     [](App& app, const Context& ctx, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdUse(ctx, arg);
     }},
    {"ls",
     {"list"},
     MsgArgListFormat,
     false,
     MsgSectionAccount,
     MsgListShort,
     MsgListLong,
     {{"yav ls"}, {"yav ls --json", MsgExJson}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdList(arg);
     }},
    {"current",
     {"whoami"},
     MsgArgJsonFlag,
     false,
     MsgSectionAccount,
     MsgCurrentShort,
     MsgCurrentLong,
     {{"yav current"}, {"yav current --json", MsgExJson}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdCurrent(arg);
     }},
    {"add",
     {"save"},
     MsgArgName,
     false,
     MsgSectionAccount,
     MsgAddShort,
     MsgAddLong,
     {{"yav add", MsgAddExEmail}, {"yav add work", MsgAddExCustom}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdAdd(arg);
     }},
    {"next",
     {},
     MsgNone,
     false,
     MsgSectionAccount,
     MsgNextShort,
     MsgNextLong,
     {{"yav next"}},
     [](App& app, const Context& ctx, const std::string&, const std::vector<std::string>&) {
       return app.cmdNext(ctx);
     }},
    {"rm",
     {"remove"},
     MsgArgName,
     true,
     MsgSectionAccount,
     MsgRemoveShort,
     MsgRemoveLong,
     {{"yav rm bob"}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdRemove(arg);
     }},
    {"run",
     {},
     MsgArgName,
     true,
     MsgSectionSessions,
     MsgRunShort,
     MsgRunLong,
     {{"yav run work", MsgRunExPlain}, {"yav run work --continue", MsgRunExArgs}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>& passed) {
       return app.cmdRun(arg, passed);
     },
     MsgArgClaudeArgs},
    {"shell",
     {},
     MsgArgName,
     true,
     MsgSectionSessions,
     MsgShellShort,
     MsgShellLong,
     {{"yav shell personal", MsgShellEx}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdShell(arg);
     }},
    {"login",
     {},
     MsgArgEmail,
     false,
     MsgSectionAuth,
     MsgLoginShort,
     MsgLoginLong,
     {{"yav login " + std::string(kSampleBob)}},
     [](App& app, const Context& ctx, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdLogin(ctx, arg);
     }},
    {"logout",
     {},
     MsgNone,
     false,
     MsgSectionAuth,
     MsgLogoutShort,
     MsgLogoutLong,
     {{"yav logout"}},
     [](App& app, const Context& ctx, const std::string&, const std::vector<std::string>&) {
       return app.cmdLogout(ctx);
     }},
    {"install",
     {},
     MsgNone,
     false,
     MsgSectionSetup,
     MsgInstallShort,
     MsgInstallLong,
     {{"yav install"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       return app.cmdInstall();
     }},
    {"uninstall",
     {},
     MsgNone,
     false,
     MsgSectionSetup,
     MsgUninstallShort,
     MsgUninstallLong,
     {{"yav uninstall"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       return app.cmdUninstall();
     }},
    {"lang",
     {"language"},
     MsgArgLang,
     false,
     MsgSectionSetup,
     MsgLangShort,
     MsgLangLong,
     {{"yav lang", MsgLangExShow},
      {"yav lang vi", MsgLangExVi},
      {"yav lang en", MsgLangExEn},
      {"yav lang auto", MsgLangExAuto}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdLang(arg);
     }},
    {"statusline",
     {},
     MsgArgInstallFlag,
     false,
     MsgSectionSetup,
     MsgStatuslineShort,
     MsgStatuslineLong,
     {{"yav statusline --install", MsgStatuslineExInstall}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdStatusline(arg);
     }},
    {"completion",
     {},
     MsgArgShell,
     true,
     MsgSectionSetup,
     MsgCompletionShort,
     MsgCompletionLong,
     {{"eval \"$(yav completion bash)\"", MsgCompletionExBash},
      {"yav completion powershell | Out-String | Invoke-Expression", MsgCompletionExPowerShell}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdCompletion(arg);
     }},
    {"help",
     {},
     MsgArgCommand,
     false,
     MsgSectionOther,
     MsgHelpShort,
     MsgHelpLong,
     {{"yav help login"}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdHelp(arg);
     }},
    {"version",
     {},
     MsgNone,
     false,
     MsgSectionOther,
     MsgVersionShort,
     MsgVersionLong,
     {{"yav version"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       app.printVersion();
       return Error{};
     }},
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
