// The general help, the help of one command, and the `help` command.
#include "cli/help.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace yav::cli {

std::size_t labelWidth(const std::vector<HelpPair>& pairs) {
  std::size_t width = 0;
  for (const HelpPair& p : pairs) width = std::max(width, text::runeCount(p.first));
  return width;
}

void section(const App& app, std::string_view title) {
  if (app.color) {
    app.writeln("\x1b[1m" + std::string(title) + "\x1b[0m");
  } else {
    app.writeln(title);
  }
}

void printPairs(const App& app, const std::vector<HelpPair>& pairs, std::size_t width) {
  for (const auto& [left, right] : pairs) {
    std::string line = "  " + left;
    // An empty description leaves no trailing blanks behind the label.
    if (!right.empty()) {
      std::size_t runes = text::runeCount(left);
      line.append((width > runes ? width - runes : 0) + 3, ' ');
      line += right;
    }
    app.writeln(line);
  }
  app.writeln();
}

std::string commandLabel(const App& app, const Command& cmd) {
  std::vector<std::string> words = {cmd.name};
  words.insert(words.end(), cmd.aliases.begin(), cmd.aliases.end());
  return std::string(text::trimSpace(text::join(words, ", ") + " " + app.argLabel(cmd)));
}

void App::printHelp() const {
  writeln(t(MsgTitle));
  writeln();

  std::vector<HelpSection> sections;
  sections.push_back(
      {t(MsgUsage),
       {{"yav", t(MsgUsageMenu)},
        {"yav <" + t(MsgArgName) + ">", t(MsgUsageSwitch)},
        {"yav <" + t(MsgArgCommand) + "> [" + t(MsgArgArgument) + "]", t(MsgUsageCommand)}}});
  for (MsgKey key : sectionOrder) {
    HelpSection s{t(key), {}};
    for (const Command& cmd : kCommands) {
      if (cmd.section == key) s.pairs.push_back({commandLabel(*this, cmd), t(cmd.summary)});
    }
    sections.push_back(std::move(s));
  }
  sections.push_back(
      {t(MsgFlags), {{"-h, --help", t(MsgFlagHelp)}, {"-v, --version", t(MsgFlagVersion)}}});
  // The language example offers the language that is not in use.
  std::string langLine = lang == i18n::VI ? "yav lang en" : "yav lang vi";
  sections.push_back({t(MsgExamples),
                      {{"yav", t(MsgExampleMenu)},
                       {"yav alice", t(MsgExampleSwitch)},
                       {"yav login " + std::string(kSampleBob), t(MsgExampleLogin)},
                       {"yav ls", t(MsgExampleList)},
                       {langLine, t(MsgExampleLang)}}});

  // One column for every section, so the descriptions line up down the screen.
  std::vector<HelpPair> all;
  for (const HelpSection& s : sections) all.insert(all.end(), s.pairs.begin(), s.pairs.end());
  std::size_t width = labelWidth(all);

  for (const HelpSection& s : sections) {
    section(*this, s.title);
    printPairs(*this, s.pairs, width);
  }
  writeln(t(MsgHelpFooter));
}

void App::printCommandHelp(const Command& cmd) const {
  writeln(t(cmd.summary));
  writeln();

  section(*this, t(MsgUsage));
  writeln("  " + usageLine(cmd));
  // `use` is also reached without its command word.
  if (cmd.name == "use") writeln("  yav <" + t(MsgArgName) + ">");
  writeln();

  if (!cmd.aliases.empty()) {
    section(*this, t(MsgAliases));
    writeln("  " + text::join(cmd.aliases, ", "));
    writeln();
  }

  section(*this, t(MsgDescription));
  std::string details = t(cmd.details);
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = details.find('\n', start);
    writeln("  " + details.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  writeln();

  if (!cmd.examples.empty()) {
    section(*this, t(MsgExamples));
    std::vector<HelpPair> pairs;
    for (const Example& ex : cmd.examples) {
      pairs.push_back({ex.line, ex.note == MsgNone ? std::string() : t(ex.note)});
    }
    printPairs(*this, pairs, labelWidth(pairs));
  }
}

Error App::cmdHelp(const std::string& arg) {
  if (arg.empty()) {
    printHelp();
    return {};
  }
  const Command* cmd = findCommand(arg);
  if (cmd == nullptr) return fail(MsgErrUnknownCommand, {arg});
  printCommandHelp(*cmd);
  return {};
}

}  // namespace yav::cli
