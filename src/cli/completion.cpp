// Tab completion scripts for bash, zsh, fish and PowerShell, made from the
// command table, so that a new command completes without another edit.
// Profile names are asked of `yav ls --names` at completion time.
#include "cli/app.hpp"

namespace yav::cli {

namespace {

constexpr const char* kProfiles = "@profiles";

// What completes a command's argument: fixed words, or kProfiles alone for
// the names of the saved profiles.
std::vector<std::string> argumentWords(const Command& c) {
  switch (c.arg.completes) {
    case Completes::Profiles:
      return {kProfiles};
    case Completes::Words:
      return c.arg.words;
    case Completes::Commands: {
      std::vector<std::string> names;
      for (const Command& other : kCommands) names.push_back(other.name);
      return names;
    }
    case Completes::Nothing:
      break;
  }
  return {};
}

std::vector<std::string> commandWords() {
  std::vector<std::string> words;
  for (const Command& c : kCommands) {
    words.push_back(c.name);
    words.insert(words.end(), c.aliases.begin(), c.aliases.end());
  }
  return words;
}

// The names a command is typed as, for a shell's case pattern.
std::string namesOf(const Command& c, std::string_view separator) {
  std::string out = c.name;
  for (const std::string& a : c.aliases) out += std::string(separator) + a;
  return out;
}

std::string bashScript() {
  std::string s =
      "# yav completion for bash. Enable it with this line in ~/.bashrc:\n"
      "#   eval \"$(yav completion bash)\"\n"
      "_yav() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" words=\"\"\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    words=\"" +
      text::join(commandWords(), " ") +
      " $(yav ls --names 2>/dev/null)\"\n"
      "  elif [ \"$COMP_CWORD\" -eq 2 ]; then\n"
      "    case \"${COMP_WORDS[1]}\" in\n";
  for (const Command& c : kCommands) {
    std::vector<std::string> words = argumentWords(c);
    if (words.empty()) continue;
    std::string list =
        words[0] == kProfiles ? "$(yav ls --names 2>/dev/null)" : text::join(words, " ");
    s += "      " + namesOf(c, "|") + ") words=\"" + list + "\" ;;\n";
  }
  s += "    esac\n"
       "  fi\n"
       "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
       "}\n"
       "complete -F _yav yav\n";
  return s;
}

std::string zshScript() {
  // zsh's own $words holds the command line; the list gets a name of its own.
  std::string s =
      "#compdef yav\n"
      "# yav completion for zsh. Enable it with this line in ~/.zshrc, after compinit:\n"
      "#   source <(yav completion zsh)\n"
      "_yav() {\n"
      "  local -a choices\n"
      "  if (( CURRENT == 2 )); then\n"
      "    choices=(" +
      text::join(commandWords(), " ") +
      " ${(f)\"$(yav ls --names 2>/dev/null)\"})\n"
      "  elif (( CURRENT == 3 )); then\n"
      "    case $words[2] in\n";
  for (const Command& c : kCommands) {
    std::vector<std::string> words = argumentWords(c);
    if (words.empty()) continue;
    std::string list =
        words[0] == kProfiles ? "${(f)\"$(yav ls --names 2>/dev/null)\"}" : text::join(words, " ");
    s += "      " + namesOf(c, "|") + ") choices=(" + list + ") ;;\n";
  }
  s += "    esac\n"
       "  fi\n"
       "  compadd -- $choices\n"
       "}\n"
       "compdef _yav yav\n";
  return s;
}

std::string fishScript() {
  std::string s =
      "# yav completion for fish. Enable it with:\n"
      "#   yav completion fish > ~/.config/fish/completions/yav.fish\n"
      "complete -c yav -f\n"
      "complete -c yav -n __fish_use_subcommand -a '" +
      text::join(commandWords(), " ") +
      "'\n"
      "complete -c yav -n __fish_use_subcommand -a '(yav ls --names 2>/dev/null)'\n";
  for (const Command& c : kCommands) {
    std::vector<std::string> words = argumentWords(c);
    if (words.empty()) continue;
    std::string list =
        words[0] == kProfiles ? "(yav ls --names 2>/dev/null)" : text::join(words, " ");
    // Only the word right after the command.
    s += "complete -c yav -n '__fish_seen_subcommand_from " + namesOf(c, " ") +
         "; and test (count (commandline -opc)) -eq 2' -a '" + list + "'\n";
  }
  return s;
}

std::string powershellScript() {
  std::string s =
      "# yav completion for PowerShell. Enable it with this line in your profile ($PROFILE):\n"
      "#   yav completion powershell | Out-String | Invoke-Expression\n"
      "Register-ArgumentCompleter -Native -CommandName yav, yav.exe -ScriptBlock {\n"
      "  param($wordToComplete, $commandAst, $cursorPosition)\n"
      "  $typed = @($commandAst.CommandElements | ForEach-Object { $_.ToString() })\n"
      "  $position = $typed.Count\n"
      "  if ($wordToComplete -ne '') { $position = $typed.Count - 1 }\n"
      "  $choices = @()\n"
      "  if ($position -eq 1) {\n"
      "    $choices = @(";
  std::vector<std::string> quoted;
  for (const std::string& w : commandWords()) quoted.push_back("'" + w + "'");
  s += text::join(quoted, ", ") +
       ") + @(yav ls --names 2>$null)\n"
       "  } elseif ($position -eq 2) {\n"
       "    switch ($typed[1]) {\n";
  for (const Command& c : kCommands) {
    std::vector<std::string> words = argumentWords(c);
    if (words.empty()) continue;
    std::string list;
    if (words[0] == kProfiles) {
      list = "@(yav ls --names 2>$null)";
    } else {
      std::vector<std::string> q;
      for (const std::string& w : words) q.push_back("'" + w + "'");
      list = "@(" + text::join(q, ", ") + ")";
    }
    std::vector<std::string> names = {c.name};
    names.insert(names.end(), c.aliases.begin(), c.aliases.end());
    for (const std::string& n : names) s += "      '" + n + "' { $choices = " + list + " }\n";
  }
  s += "    }\n"
       "  }\n"
       "  $choices | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
       "    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
       "  }\n"
       "}\n";
  return s;
}

}  // namespace

Error App::cmdCompletion(const std::string& shell) {
  if (shell == "bash") {
    out->write(bashScript());
  } else if (shell == "zsh") {
    out->write(zshScript());
  } else if (shell == "fish") {
    out->write(fishScript());
  } else if (shell == "powershell") {
    out->write(powershellScript());
  } else {
    return fail(MsgErrUnknownShell, {shell});
  }
  return {};
}

}  // namespace yav::cli
