/*
 * Checks how StringLines cuts a text into lines, including line ends, embedded NULs and the length
 * limit.
 */
#include "base/io.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads until readLine gives nullopt. The loop tests whether a line is present, not its content,
// so empty lines do not end it.
std::vector<std::string> allLines(yav::io::LineSource& src) {
  std::vector<std::string> out;
  while (auto line = src.readLine()) out.push_back(*line);
  return out;
}

TEST(IoLines, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  const struct {
    std::string in;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb\r\nc", {"a", "b", "c"}},
      {"\n\r\n", {"", ""}},
      {"x\r\r\n", {"x\r"}},
      {"a\rb\n", {"a\rb"}},
      {"tail\r", {"tail\r"}},
      {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
  };
  for (const auto& c : cases) {
    yav::io::StringLines src(c.in);
    EXPECT_EQ(allLines(src), c.want) << testing::PrintToString(c.in);
  }
}

TEST(IoLines, StopsForGoodAtALineOverTheLimit) {
  const std::size_t max = yav::io::kMaxLine;
  // A line whose LF is the limit's last byte is the longest that passes.
  std::string fits(max - 1, 'a');
  yav::io::StringLines ok(fits + "\nnext\n");
  EXPECT_EQ(allLines(ok), (std::vector<std::string>{fits, "next"}));

  // With its LF this line takes max + 1 bytes, one too many. The second nullopt shows that reading
  // does not resume at "next".
  yav::io::StringLines tooLong("first\n" + std::string(max, 'b') + "\nnext\n");
  EXPECT_EQ(tooLong.readLine(), "first");
  EXPECT_EQ(tooLong.readLine(), std::nullopt);
  EXPECT_EQ(tooLong.readLine(), std::nullopt);

  // The limit must also hold when no LF ever comes.
  yav::io::StringLines noEnd(std::string(max + 1, 'c'));
  EXPECT_EQ(noEnd.readLine(), std::nullopt);
}

}  // namespace
