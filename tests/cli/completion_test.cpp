// Tab completion scripts. The POSIX shells run their scripts for real in
// completion_posix_test.cpp; PowerShell's is checked here by its text, on
// both builds: it must stay within the PowerShell that was checked by hand.
#include <gtest/gtest.h>

#include "support/claude_home.hpp"

namespace {

using Completion = yavtest::ClaudeHome;

const char* const kPowerShell =
    "# yav completion for PowerShell. Enable it with this line in your profile ($PROFILE):\n"
    "#   yav completion powershell | Out-String | Invoke-Expression\n"
    "Register-ArgumentCompleter -Native -CommandName yav, yav.exe -ScriptBlock {\n"
    "  param($wordToComplete, $commandAst, $cursorPosition)\n"
    "  $typed = @($commandAst.CommandElements | ForEach-Object { $_.ToString() })\n"
    "  $position = $typed.Count\n"
    "  if ($wordToComplete -ne '') { $position = $typed.Count - 1 }\n"
    "  $choices = @()\n"
    "  if ($position -eq 1) {\n"
    "    $choices = @('use', 'ls', 'list', 'current', 'whoami', 'add', 'save', 'next', 'auto', "
    "'rm', "
    "'remove', 'run', 'shell', 'login', 'logout', 'install', 'uninstall', 'lang', 'language', "
    "'statusline', 'completion', 'help', 'version') + @(yav ls --names 2>$null)\n"
    "  } elseif ($position -eq 2) {\n"
    "    switch ($typed[1]) {\n"
    "      'use' { $choices = @(yav ls --names 2>$null) }\n"
    "      'ls' { $choices = @('--json', '--names') }\n"
    "      'list' { $choices = @('--json', '--names') }\n"
    "      'current' { $choices = @('--json') }\n"
    "      'whoami' { $choices = @('--json') }\n"
    "      'auto' { $choices = @('on', 'off') }\n"
    "      'rm' { $choices = @(yav ls --names 2>$null) }\n"
    "      'remove' { $choices = @(yav ls --names 2>$null) }\n"
    "      'run' { $choices = @(yav ls --names 2>$null) }\n"
    "      'shell' { $choices = @(yav ls --names 2>$null) }\n"
    "      'lang' { $choices = @('en', 'vi', 'auto') }\n"
    "      'language' { $choices = @('en', 'vi', 'auto') }\n"
    "      'statusline' { $choices = @('--install') }\n"
    "      'completion' { $choices = @('bash', 'zsh', 'fish', 'powershell') }\n"
    "      'help' { $choices = @('use', 'ls', 'current', 'add', 'next', 'auto', 'rm', 'run', "
    "'shell', "
    "'login', 'logout', 'install', 'uninstall', 'lang', 'statusline', 'completion', 'help', "
    "'version') }\n"
    "    }\n"
    "  }\n"
    "  $choices | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
    "    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
    "  }\n"
    "}\n";

TEST_F(Completion, PowerShellScriptIsTheCheckedOne) {
  yavtest::RunResult r = yav({"completion", "powershell"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPowerShell);
}

TEST_F(Completion, UnknownShellsAndMissingOnes) {
  yavtest::RunResult r = yav({"completion", "tcsh"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "yav: No completion for \"tcsh\"; use bash, zsh, fish or powershell\n");
  r = yav({"completion"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "yav: Wrong number of arguments; usage: yav completion <shell> (see 'yav completion "
            "--help')\n");
}

}  // namespace
