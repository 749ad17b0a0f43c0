// The pieces of a Mac login that need no Keychain: how its main item and
// overflow item travel as one text, and how the main item points at the
// other. The Keychain runs themselves are tested through yav against a
// stand-in `security` (tests/cli/keychain_posix_test.cpp).
#include "claude/credentials.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "claude/login.hpp"

namespace {

using yav::claude::joinKeychainLogin;
using yav::claude::KeychainLogin;
using yav::claude::overflowSlot;
using yav::claude::splitKeychainLogin;

TEST(KeychainLogins, TheTwoItemsTravelAsOneTextByteForByte) {
  const std::string item =
      "{\"claudeAiOauth\":{\"accessToken\":\"test-a\",\"scopes\":[\"user:inference\"]},"
      "\"keychainOverflow\":{\"slot\":\"b\",\"key\":\"a2V5\"}}";
  for (const std::string& overflow :
       {std::string("c2VhbGVk"), std::string(""), std::string("\0\xff\"\\\n", 5)}) {
    const std::string joined = joinKeychainLogin({item, overflow});
    KeychainLogin back = splitKeychainLogin(joined);
    EXPECT_EQ(back.item, item);
    EXPECT_EQ(back.overflow, overflow);
    // A split login is Claude Code's own, and the token facts of its main
    // item still show.
    EXPECT_EQ(yav::claude::shapeOf(joined), yav::claude::Shape::Login);
    EXPECT_TRUE(yav::claude::isUsableLogin(joined));
  }
  // Without an overflow item the text is the main item's, as it always was.
  EXPECT_EQ(joinKeychainLogin({item, std::nullopt}), item);
  // Nothing else is ever taken for a join, not even its look-alikes.
  for (const std::string& text :
       {item, std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\"}}"),
        std::string("{\"yavKeychainLogin\":{\"item\":\"zz\",\"overflow\":\"00\"}}"),
        std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"overflow\":\"00\"},\"x\":1}"),
        std::string("{\"yavKeychainLogin\""), std::string("")}) {
    KeychainLogin alone = splitKeychainLogin(text);
    EXPECT_EQ(alone.item, text);
    EXPECT_EQ(alone.overflow, std::nullopt) << text;
  }
}

// Claude Code's file backups of the overflow item travel in the same text,
// by the ends of their names, with the overflow item or without it (a main
// item whose overflow item Claude Code is yet to put back).
TEST(KeychainLogins, TheBackupsTravelInTheSameTextByteForByte) {
  const std::string item =
      "{\"claudeAiOauth\":{\"accessToken\":\"test-a\",\"scopes\":[\"user:inference\"]},"
      "\"keychainOverflow\":{\"slot\":\"a\",\"key\":\"a2V5\"}}";
  const std::map<std::string, std::string> backups = {{"0123abcd", "c2VhbGVk"},
                                                      {"x\"y", std::string("\0\xff\n", 3)}};
  for (const std::optional<std::string>& overflow :
       {std::optional<std::string>("c2VhbGVk"), std::optional<std::string>()}) {
    const std::string joined = joinKeychainLogin({item, overflow, backups});
    KeychainLogin back = splitKeychainLogin(joined);
    EXPECT_EQ(back.item, item);
    EXPECT_EQ(back.overflow, overflow);
    EXPECT_EQ(back.backups, backups);
    EXPECT_TRUE(yav::claude::isUsableLogin(joined));
  }
  // Backups whose main item is gone are no login, but bytes to keep.
  EXPECT_EQ(yav::claude::shapeOf(joinKeychainLogin({"", std::nullopt, backups})),
            yav::claude::Shape::Other);
  for (const std::string& text :
       {std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"backups\":{}}}"),
        std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"backups\":{\"a\":\"zz\"}}}"),
        std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"backups\":{\"\":\"00\"}}}"),
        std::string("{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"backups\":[]}}"),
        std::string(
            "{\"yavKeychainLogin\":{\"item\":\"7b7d\",\"overflow\":\"00\",\"x\":\"00\"}}")}) {
    KeychainLogin alone = splitKeychainLogin(text);
    EXPECT_EQ(alone.item, text);
    EXPECT_TRUE(alone.backups.empty()) << text;
  }
}

TEST(KeychainLogins, ALoginSealedAwayWholeIsStillALogin) {
  // Claude Code moves the claudeAiOauth section out too when it must.
  const std::string joined =
      joinKeychainLogin({"{\"keychainOverflow\":{\"slot\":\"a\",\"key\":\"a2V5\"}}", "c2VhbGVk"});
  EXPECT_TRUE(yav::claude::isUsableLogin(joined));
  EXPECT_EQ(yav::claude::shapeOf(joined), yav::claude::Shape::Login);
}

TEST(KeychainLogins, TheMainItemPointsAtASlotAsClaudeCodeReadsIt) {
  struct Case {
    std::string item;
    std::string slot;
  };
  for (const Case& c : {
           Case{"{\"keychainOverflow\":{\"slot\":\"a\",\"key\":\"k\"}}", "a"},
           Case{"{\"x\":1,\"keychainOverflow\":{\"key\":\"k\",\"slot\":\"b\",\"login\":\"h\"}}",
                "b"},
           // Only its two slots, and only with a key to open them.
           Case{"{\"keychainOverflow\":{\"slot\":\"c\",\"key\":\"k\"}}", ""},
           Case{"{\"keychainOverflow\":{\"slot\":\"a\"}}", ""},
           Case{"{\"keychainOverflow\":{\"slot\":\"a\",\"key\":7}}", ""},
           Case{"{\"keychainOverflow\":\"a\"}", ""},
           Case{"{\"keychainOverflow\":null}", ""},
           Case{"{\"claudeAiOauth\":{}}", ""},
           Case{"not json", ""},
           Case{"", ""},
       }) {
    EXPECT_EQ(overflowSlot(c.item), c.slot) << c.item;
  }
}

}  // namespace
