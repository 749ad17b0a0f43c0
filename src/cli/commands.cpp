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
     {{"yav use " + std::string(kSampleAlice), msgUseExFull}, {"yav alice", msgUseExPrefix}}},
    {"ls", {"list"}, msgNone, false, msgSectionAccount, msgListShort, msgListLong, {{"yav ls"}}},
    {"current",
     {"whoami"},
     msgNone,
     false,
     msgSectionAccount,
     msgCurrentShort,
     msgCurrentLong,
     {{"yav current"}}},
    {"add",
     {"save"},
     msgArgName,
     false,
     msgSectionAccount,
     msgAddShort,
     msgAddLong,
     {{"yav add", msgAddExEmail}, {"yav add work", msgAddExCustom}}},
    {"rm",
     {"remove"},
     msgArgName,
     true,
     msgSectionAccount,
     msgRemoveShort,
     msgRemoveLong,
     {{"yav rm bob"}}},
    {"login",
     {},
     msgArgEmail,
     false,
     msgSectionAuth,
     msgLoginShort,
     msgLoginLong,
     {{"yav login " + std::string(kSampleBob)}}},
    {"logout", {}, msgNone, false, msgSectionAuth, msgLogoutShort, msgLogoutLong, {{"yav logout"}}},
    {"install",
     {},
     msgNone,
     false,
     msgSectionSetup,
     msgInstallShort,
     msgInstallLong,
     {{"yav install"}}},
    {"uninstall",
     {},
     msgNone,
     false,
     msgSectionSetup,
     msgUninstallShort,
     msgUninstallLong,
     {{"yav uninstall"}}},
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
      {"yav lang auto", msgLangExAuto}}},
    {"help",
     {},
     msgArgCommand,
     false,
     msgSectionOther,
     msgHelpShort,
     msgHelpLong,
     {{"yav help login"}}},
    {"version",
     {},
     msgNone,
     false,
     msgSectionOther,
     msgVersionShort,
     msgVersionLong,
     {{"yav version"}}},
};

const std::vector<msgKey> sectionOrder = {msgSectionAccount, msgSectionAuth, msgSectionSetup,
                                          msgSectionOther};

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
