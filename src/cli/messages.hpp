// Every text the front end shows, by key, in English and Vietnamese.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "i18n/i18n.hpp"

namespace yav::cli {

enum msgKey : int {
  msgNone,
  msgTitle,
  msgUsage,
  msgAliases,
  msgDescription,
  msgFlags,
  msgExamples,
  msgUsageMenu,
  msgUsageSwitch,
  msgUsageCommand,
  msgFlagHelp,
  msgFlagVersion,
  msgExampleMenu,
  msgExampleSwitch,
  msgExampleLogin,
  msgExampleList,
  msgExampleLang,
  msgHelpFooter,
  msgSectionAccount,
  msgSectionAuth,
  msgSectionSetup,
  msgSectionOther,
  msgArgName,
  msgArgEmail,
  msgArgCommand,
  msgArgArgument,
  msgArgLang,
  msgUseShort,
  msgUseLong,
  msgUseExFull,
  msgUseExPrefix,
  msgListShort,
  msgListLong,
  msgCurrentShort,
  msgCurrentLong,
  msgAddShort,
  msgAddLong,
  msgAddExEmail,
  msgAddExCustom,
  msgRemoveShort,
  msgRemoveLong,
  msgLoginShort,
  msgLoginLong,
  msgLogoutShort,
  msgLogoutLong,
  msgInstallShort,
  msgInstallLong,
  msgUninstallShort,
  msgUninstallLong,
  msgLangShort,
  msgLangLong,
  msgLangExShow,
  msgLangExVi,
  msgLangExEn,
  msgLangExAuto,
  msgHelpShort,
  msgHelpLong,
  msgVersionShort,
  msgVersionLong,
  msgAlreadyUsing,
  msgSwitched,
  msgSaved,
  msgNoProfiles,
  msgOneProfile,
  msgNProfiles,
  msgNotSaved,
  msgConfirmRemove,
  msgCanceled,
  msgRemoved,
  msgLoggedIn,
  msgConfirmLogout,
  msgConfirmLogoutRemove,
  msgLoggedOut,
  msgMenuPrompt,
  msgReloadHint,
  msgColProfile,
  msgColEmail,
  msgColPlan,
  msgColExpires,
  msgActiveLegend,
  msgExpired,
  msgExpiresToday,
  msgExpiresInOneDay,
  msgExpiresInDays,
  msgWelcome,
  msgConfirmInstall,
  msgInstalling,
  msgInstalledAt,
  msgPathAdded,
  msgPathHint,
  msgCLIMissing,
  msgConfirmSaveCurrent,
  msgSaveFailed,
  msgNextSteps,
  msgNextStep1,
  msgNextStep2,
  msgNextStep3,
  msgNextStep4,
  msgConfirmUninstall,
  msgUninstalled,
  msgPressEnter,
  msgLangStatus,
  msgLangFromEnv,
  msgLangFromConfig,
  msgLangFromSystem,
  msgLangSet,
  msgLangFollowsSystem,
  msgLangEnvOverrides,
  msgErrNotLoggedIn,
  msgErrNoProfile,
  msgErrInvalidName,
  msgErrAmbiguous,
  msgErrCLINotFound,
  msgErrCommandFailed,
  msgErrInvalidEmail,
  msgErrArgCount,
  msgErrUnknownFlag,
  msgErrUnknownCommand,
  msgErrLiveNotSaved,
  msgErrAlreadySaved,
  msgErrNameTaken,
  msgErrInvalidChoice,
  msgErrReservedName,
  msgErrInstallFailed,
  msgErrUninstallFailed,
  msgErrUnknownLang,
  msgWaitingForYav,
  msgWaitingForClaude,
  msgErrLockBusy,
  msgNextStep1Unix,
  msgErrNoAccountId,
  msgErrLoginCanceled,
  msgErrFolderInTheWay,
  msgErrDamagedProfile,
  msgErrLiveNotSavedName,
  msgErrNeedsName,
  msgErrEmptyLive,
  msgErrEmptyProfile,
  msgErrSwitchUndone,
  msgErrSwitchSplit,
  msgEmptyLive,
  msgKeptUnknown,
  msgKeptPrevious,
  msgFinishedSwitch,
  msgKeptCutOff,
  msgPathTypeLeftAlone,
  msgSectionSessions,
  msgArgClaudeArgs,
  msgRunShort,
  msgRunLong,
  msgRunExPlain,
  msgRunExArgs,
  msgShellShort,
  msgShellLong,
  msgShellEx,
  msgSessionLegend,
  msgRecoveredSession,
  msgErrSessionRunning,
  msgErrInsideSession,
  msgErrSessionFolder,
  msgCount
};

using Catalog = std::array<std::string_view, msgCount>;

struct entry {
  msgKey key;
  std::string_view text;
};

// A catalog from its entries, each key named beside its text. Made at
// compile time, so that a key left out or given twice stops the build.
constexpr Catalog makeCatalog(std::initializer_list<entry> entries) {
  Catalog catalog{};
  std::array<bool, msgCount> given{};
  for (const entry& e : entries) {
    if (given[e.key]) throw "a message key is given twice";
    given[e.key] = true;
    catalog[e.key] = e.text;
  }
  for (bool g : given) {
    if (!g) throw "a message key has no text";
  }
  return catalog;
}

extern const Catalog messagesEN;
extern const Catalog messagesVI;

// The catalog of a language, or nullptr when there is none.
const Catalog* catalogFor(const i18n::Lang& lang);

}  // namespace yav::cli
