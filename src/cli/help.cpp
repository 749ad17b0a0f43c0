// The general help, the help of one command, and the `help` command.
#include "cli/help.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace yav::cli {

std::size_t labelWidth(const std::vector<helpPair>& pairs) {
  std::size_t width = 0;
  for (const helpPair& p : pairs) width = std::max(width, text::runeCount(p.first));
  return width;
}

void section(const App& app, std::string_view title) {
  if (app.color) {
    app.writeln("\x1b[1m" + std::string(title) + "\x1b[0m");
  } else {
    app.writeln(title);
  }
}

void printPairs(const App& app, const std::vector<helpPair>& pairs, std::size_t width) {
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

std::string commandLabel(const App& app, const command& cmd) {
  std::vector<std::string> words = {cmd.name};
  words.insert(words.end(), cmd.aliases.begin(), cmd.aliases.end());
  return std::string(text::trimSpace(text::join(words, ", ") + " " + app.argLabel(cmd)));
}

void App::printHelp() const {
  writeln(t(msgTitle));
  writeln();

  std::vector<helpSection> sections;
  sections.push_back(
      {t(msgUsage),
       {{"yav", t(msgUsageMenu)},
        {"yav <" + t(msgArgName) + ">", t(msgUsageSwitch)},
        {"yav <" + t(msgArgCommand) + "> [" + t(msgArgArgument) + "]", t(msgUsageCommand)}}});
  for (msgKey key : sectionOrder) {
    helpSection s{t(key), {}};
    for (const command& cmd : commands) {
      if (cmd.sectionKey == key) s.Pairs.push_back({commandLabel(*this, cmd), t(cmd.summary)});
    }
    sections.push_back(std::move(s));
  }
  sections.push_back(
      {t(msgFlags), {{"-h, --help", t(msgFlagHelp)}, {"-v, --version", t(msgFlagVersion)}}});
  // The language example offers the language that is not in use.
  std::string langLine = lang == i18n::VI ? "yav lang en" : "yav lang vi";
  sections.push_back({t(msgExamples),
                      {{"yav", t(msgExampleMenu)},
                       {"yav alice", t(msgExampleSwitch)},
                       {"yav login " + std::string(kSampleBob), t(msgExampleLogin)},
                       {"yav ls", t(msgExampleList)},
                       {langLine, t(msgExampleLang)}}});

  // One column for every section, so the descriptions line up down the screen.
  std::vector<helpPair> all;
  for (const helpSection& s : sections) all.insert(all.end(), s.Pairs.begin(), s.Pairs.end());
  std::size_t width = labelWidth(all);

  for (const helpSection& s : sections) {
    section(*this, s.Title);
    printPairs(*this, s.Pairs, width);
  }
  writeln(t(msgHelpFooter));
}

void App::printCommandHelp(const command& cmd) const {
  writeln(t(cmd.summary));
  writeln();

  section(*this, t(msgUsage));
  writeln("  " + usageLine(cmd));
  // `use` is also reached without its command word.
  if (cmd.name == "use") writeln("  yav <" + t(msgArgName) + ">");
  writeln();

  if (!cmd.aliases.empty()) {
    section(*this, t(msgAliases));
    writeln("  " + text::join(cmd.aliases, ", "));
    writeln();
  }

  section(*this, t(msgDescription));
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
    section(*this, t(msgExamples));
    std::vector<helpPair> pairs;
    for (const example& ex : cmd.examples) {
      pairs.push_back({ex.line, ex.note == msgNone ? std::string() : t(ex.note)});
    }
    printPairs(*this, pairs, labelWidth(pairs));
  }
}

Error App::cmdHelp(const std::string& arg) {
  if (arg.empty()) {
    printHelp();
    return {};
  }
  const command* cmd = findCommand(arg);
  if (cmd == nullptr) return fail(msgErrUnknownCommand, {arg});
  printCommandHelp(*cmd);
  return {};
}

}  // namespace yav::cli
