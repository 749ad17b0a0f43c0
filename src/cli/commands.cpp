// The command table and its lookup.
#include <string>

#include "cli/app.hpp"

namespace yav::cli {

const std::vector<command> commands = {
    {"use",
     {},
     msgArgName,
     true,
     msgSectionAccount,
     msgUseShort,
     msgUseLong,
     {{"yav use " + std::string(kSampleAlice), msgUseExFull}, {"yav alice", msgUseExPrefix}},
     [](App& app, const Context& ctx, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdUse(ctx, arg);
     }},
    {"ls",
     {"list"},
     msgArgListFormat,
     false,
     msgSectionAccount,
     msgListShort,
     msgListLong,
     {{"yav ls"}, {"yav ls --json", msgExJson}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdList(arg);
     }},
    {"current",
     {"whoami"},
     msgArgJsonFlag,
     false,
     msgSectionAccount,
     msgCurrentShort,
     msgCurrentLong,
     {{"yav current"}, {"yav current --json", msgExJson}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdCurrent(arg);
     }},
    {"add",
     {"save"},
     msgArgName,
     false,
     msgSectionAccount,
     msgAddShort,
     msgAddLong,
     {{"yav add", msgAddExEmail}, {"yav add work", msgAddExCustom}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdAdd(arg);
     }},
    {"next",
     {},
     msgNone,
     false,
     msgSectionAccount,
     msgNextShort,
     msgNextLong,
     {{"yav next"}},
     [](App& app, const Context& ctx, const std::string&, const std::vector<std::string>&) {
       return app.cmdNext(ctx);
     }},
    {"rm",
     {"remove"},
     msgArgName,
     true,
     msgSectionAccount,
     msgRemoveShort,
     msgRemoveLong,
     {{"yav rm bob"}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdRemove(arg);
     }},
    {"run",
     {},
     msgArgName,
     true,
     msgSectionSessions,
     msgRunShort,
     msgRunLong,
     {{"yav run work", msgRunExPlain}, {"yav run work --continue", msgRunExArgs}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>& passed) {
       return app.cmdRun(arg, passed);
     },
     msgArgClaudeArgs},
    {"shell",
     {},
     msgArgName,
     true,
     msgSectionSessions,
     msgShellShort,
     msgShellLong,
     {{"yav shell personal", msgShellEx}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdShell(arg);
     }},
    {"login",
     {},
     msgArgEmail,
     false,
     msgSectionAuth,
     msgLoginShort,
     msgLoginLong,
     {{"yav login " + std::string(kSampleBob)}},
     [](App& app, const Context& ctx, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdLogin(ctx, arg);
     }},
    {"logout",
     {},
     msgNone,
     false,
     msgSectionAuth,
     msgLogoutShort,
     msgLogoutLong,
     {{"yav logout"}},
     [](App& app, const Context& ctx, const std::string&, const std::vector<std::string>&) {
       return app.cmdLogout(ctx);
     }},
    {"install",
     {},
     msgNone,
     false,
     msgSectionSetup,
     msgInstallShort,
     msgInstallLong,
     {{"yav install"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       return app.cmdInstall();
     }},
    {"uninstall",
     {},
     msgNone,
     false,
     msgSectionSetup,
     msgUninstallShort,
     msgUninstallLong,
     {{"yav uninstall"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       return app.cmdUninstall();
     }},
    {"lang",
     {"language"},
     msgArgLang,
     false,
     msgSectionSetup,
     msgLangShort,
     msgLangLong,
     {{"yav lang", msgLangExShow},
      {"yav lang vi", msgLangExVi},
      {"yav lang en", msgLangExEn},
      {"yav lang auto", msgLangExAuto}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdLang(arg);
     }},
    {"statusline",
     {},
     msgArgInstallFlag,
     false,
     msgSectionSetup,
     msgStatuslineShort,
     msgStatuslineLong,
     {{"yav statusline --install", msgStatuslineExInstall}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdStatusline(arg);
     }},
    {"completion",
     {},
     msgArgShell,
     true,
     msgSectionSetup,
     msgCompletionShort,
     msgCompletionLong,
     {{"eval \"$(yav completion bash)\"", msgCompletionExBash},
      {"yav completion powershell | Out-String | Invoke-Expression", msgCompletionExPowerShell}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdCompletion(arg);
     }},
    {"help",
     {},
     msgArgCommand,
     false,
     msgSectionOther,
     msgHelpShort,
     msgHelpLong,
     {{"yav help login"}},
     [](App& app, const Context&, const std::string& arg, const std::vector<std::string>&) {
       return app.cmdHelp(arg);
     }},
    {"version",
     {},
     msgNone,
     false,
     msgSectionOther,
     msgVersionShort,
     msgVersionLong,
     {{"yav version"}},
     [](App& app, const Context&, const std::string&, const std::vector<std::string>&) {
       app.printVersion();
       return Error{};
     }},
};

const std::vector<msgKey> sectionOrder = {msgSectionAccount, msgSectionSessions, msgSectionAuth,
                                          msgSectionSetup, msgSectionOther};

const command* findCommand(std::string_view word) {
  for (const command& c : commands) {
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
