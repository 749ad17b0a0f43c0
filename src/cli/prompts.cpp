// Questions asked on the console.
#include <array>
#include <string_view>

#include "base/text.hpp"
#include "cli/app.hpp"

namespace yav::cli {

namespace {

// English and Vietnamese answers count whatever the language in use, since
// people answer in the language they think in. "có" is accepted only with the
// precomposed ó (U+00F3); a decomposed form is not matched.
constexpr std::array<std::string_view, 5> yesAnswers = {"y", "yes", "c", "co", "c\xC3\xB3"};

bool isYes(std::string_view answer) {
  for (std::string_view yes : yesAnswers) {
    if (answer == yes) return true;
  }
  return false;
}

}  // namespace

std::string App::readLine(std::string_view prompt) const {
  // The prompt is yav's own text, whose names were made visible already; its
  // line breaks are meant.
  out->write(prompt);
  std::optional<std::string> line;
  if (in != nullptr && !ctx.cancelled()) line = in->readLine();
  // A Ctrl+C stands for the whole answer, even one typed before it. Without
  // an Enter, what follows needs a line of its own.
  if (ctx.cancelled()) {
    if (!line) writeln();
    return {};
  }
  if (!line) return {};
  std::string_view answer = *line;
  return std::string(text::trimSpace(text::withoutByteOrderMark(answer)));
}

bool App::confirm(std::string_view prompt) const {
  std::string answer = text::toLower(readLine(prompt));
  return !ctx.cancelled() && isYes(answer);
}

bool App::confirmDefaultYes(std::string_view prompt) const {
  std::string answer = text::toLower(readLine(prompt));
  if (ctx.cancelled()) return false;
  return answer.empty() || isYes(answer);
}

}  // namespace yav::cli
