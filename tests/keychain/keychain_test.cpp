// The pieces of the Keychain code that need no `security` program: what it
// is told and how its answers are read. The runs themselves are tested
// through yav against a stand-in program (tests/cli/keychain_posix_test.cpp).
#include "keychain/keychain.hpp"

#include <gtest/gtest.h>

#include <string>

#include "claude/paths.hpp"

namespace {

using yav::keychain::Item;

TEST(Keychain, TheAddCommandCarriesTheSecretAsHex) {
  Item item{"Claude Code-credentials", "ann"};
  auto [line, err] = yav::keychain::addCommand(item, "{\"a\": \"\xC3\xA9\\n\"}");
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(line,
            "add-generic-password -U -a \"ann\" -s \"Claude Code-credentials\" -X "
            "\"7b2261223a2022c3a95c6e227d\"\n");
}

TEST(Keychain, NamesThatCannotBeQuotedAndSecretsTooLongAreRefused) {
  for (const std::string& account :
       {std::string("a\"b"), std::string("a\\b"), std::string("a\nb"), std::string("a\0b", 3)}) {
    auto [line, err] = yav::keychain::addCommand({"Claude Code-credentials", account}, "{}");
    EXPECT_TRUE(err) << account;
    EXPECT_EQ(line, "") << account;
  }
  Item item{"Claude Code-credentials", "ann"};
  const std::size_t fixed = yav::keychain::addCommand(item, "").value.size();
  const std::size_t most = (yav::keychain::kMaxInputLine - fixed) / 2;
  EXPECT_FALSE(yav::keychain::addCommand(item, std::string(most, 'x')).err);
  auto [line, err] = yav::keychain::addCommand(item, std::string(most + 1, 'x'));
  ASSERT_TRUE(yav::asKind<yav::keychain::TooLongError>(err));
  EXPECT_EQ(line, "");
}

TEST(Keychain, FoundSecretsAreReadBackByteForByte) {
  struct Case {
    std::string output;
    std::string secret;
  };
  for (const Case& c : {
           Case{"{\"claudeAiOauth\":{}}\n", "{\"claudeAiOauth\":{}}"},
           // Only the newline security adds goes.
           Case{"{}\n\n", "{}\n"},
           Case{"{}", "{}"},
           Case{"\n", ""},
           // Not printable: security prints hex.
           Case{"7b22c3a9227d\n", "{\"\xC3\xA9\"}"},
           // Hex digits that stand for printable text were that text.
           Case{"7b7d\n", "7b7d"},
       }) {
    EXPECT_EQ(yav::keychain::decodeFound(c.output), c.secret) << c.output;
  }
}

TEST(Keychain, ClaudeCodesServiceNames) {
  EXPECT_EQ(yav::claude::keychainService(""), "Claude Code-credentials");
  // The first eight hex digits of sha256("/Users/ann/.claude-work").
  EXPECT_EQ(yav::claude::keychainService("/Users/ann/.claude-work"),
            "Claude Code-credentials-202f7ba6");
}

}  // namespace
