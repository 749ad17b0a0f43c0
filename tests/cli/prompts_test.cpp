// The console questions, driven through App with a fixed input text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "cli/app.hpp"

namespace yav::cli {
namespace {

// An App that reads from a fixed text and writes into a string.
struct PromptHarness {
  io::StringLines in;
  io::StringSink out;
  App app;

  explicit PromptHarness(std::string input) : in(std::move(input)) {
    app.in = &in;
    app.out = &out;
    app.lang = i18n::EN;
  }
};

struct AnswerCase {
  const char* name;
  std::string input;
  bool confirmYes;
  bool defaultYes;
};

TEST(Prompts, YesAndNoAnswersForBothQuestions) {
  const AnswerCase cases[] = {
      {"y", "y\n", true, true},
      {"YES mixed case with blanks", "  YeS \t\n", true, true},
      {"c upper", "C\n", true, true},
      {"co mixed", "cO\n", true, true},
      {"có precomposed", "c\xC3\xB3\n", true, true},
      {"CÓ upper precomposed", "C\xC3\x93\n", true, true},
      {"Unicode blanks around", "\xC2\xA0yes\xE3\x80\x80\n", true, true},
      {"CRLF line end", "Yes\r\n", true, true},
      {"BOM at the start", "\xEF\xBB\xBFy\n", true, true},
      {"only the first line counts", "y\nn\n", true, true},
      {"n", "n\n", false, false},
      {"no", "NO\n", false, false},
      {"other word", "yess\n", false, false},
      {"yes inside a sentence", "y e s\n", false, false},
      {"có decomposed", "co\xCC\x81\n", false, false},
      {"BOM behind a blank stays", " \xEF\xBB\xBFy\n", false, false},
      {"empty line", "\n", false, true},
      {"blanks only", " \t \r\n", false, true},
      {"end of input", "", false, true},
  };
  for (const AnswerCase& c : cases) {
    PromptHarness a(c.input);
    EXPECT_EQ(a.app.confirm("Q? "), c.confirmYes) << c.name;
    EXPECT_EQ(a.out.str(), "Q? ") << c.name;
    PromptHarness b(c.input);
    EXPECT_EQ(b.app.confirmDefaultYes("Q? "), c.defaultYes) << c.name;
  }
}

TEST(Prompts, ReadLineTakesOneCleanedLinePerCall) {
  PromptHarness h("  first  \r\n\xEF\xBB\xBFsecond\n" + std::string(70000, 'x') + "\nlast");
  EXPECT_EQ(h.app.readLine("100% sure? "), "first");
  // The byte-order mark goes from every line, not only the first of the input.
  EXPECT_EQ(h.app.readLine("> "), "second");
  // A line past the reader's limit gives the empty answer, as end of input does.
  EXPECT_EQ(h.app.readLine("> "), "");
  EXPECT_EQ(h.app.readLine("> "), "");
  EXPECT_EQ(h.out.str(), "100% sure? > > > ");
}

TEST(Prompts, EndOfInputGivesTheEmptyAnswerAfterThePrompt) {
  PromptHarness h("last line without end");
  EXPECT_EQ(h.app.readLine("a "), "last line without end");
  EXPECT_EQ(h.app.readLine("b "), "");
  EXPECT_EQ(h.app.readLine("c "), "");
  EXPECT_EQ(h.out.str(), "a b c ");
}

// Ctrl+C that came before the question (while yav was busy) answers it at
// once: no read is even started, and Enter's "yes" of a [Y/n] question does
// not count.
TEST(Prompts, ACancelledRunAnswersNoWithoutReading) {
  for (const std::string input : {"y\n", "\n", ""}) {
    PromptHarness h(input);
    h.app.ctx.cancel();
    EXPECT_FALSE(h.app.confirm("Q? ")) << input;
    EXPECT_FALSE(h.app.confirmDefaultYes("R? ")) << input;
    EXPECT_EQ(h.app.readLine("S? "), "") << input;
    EXPECT_EQ(h.out.str(), "Q? \nR? \nS? \n") << input;
    io::StringLines untouched(input);
    EXPECT_EQ(h.in.readLine(), untouched.readLine()) << input;
  }
}

// Standard input at the moment of Ctrl+C: the interrupt cancels the run
// while the read waits, and the read gives what it has.
class InterruptedLines : public io::LineSource {
 public:
  InterruptedLines(Context ctx, std::optional<std::string> line)
      : ctx_(std::move(ctx)), line_(std::move(line)) {}
  std::optional<std::string> readLine() override {
    ctx_.cancel();
    return line_;
  }

 private:
  Context ctx_;
  std::optional<std::string> line_;
};

TEST(Prompts, CtrlCDuringTheReadAnswersNo) {
  struct Case {
    const char* name;
    std::optional<std::string> line;
    std::string out;
  };
  const Case cases[] = {
      // Enter never came, so what yav says next needs a line of its own.
      {"read ended by it", std::nullopt, "Q? \n"},
      {"came with a line", "y", "Q? "},
      {"came with an empty line", "", "Q? "},
  };
  for (const Case& c : cases) {
    for (bool defaultYes : {false, true}) {
      App app;
      InterruptedLines in(app.ctx, c.line);
      io::StringSink out;
      app.in = &in;
      app.out = &out;
      EXPECT_FALSE(defaultYes ? app.confirmDefaultYes("Q? ") : app.confirm("Q? ")) << c.name;
      EXPECT_EQ(out.str(), c.out) << c.name;
    }
  }
}

}  // namespace
}  // namespace yav::cli
