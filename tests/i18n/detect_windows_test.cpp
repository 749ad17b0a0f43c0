#include <gtest/gtest.h>

#include "i18n/i18n.hpp"

namespace yav::i18n {
namespace {

// Windows always has a display language and a locale, so the answer is never
// "unknown", and whatever the machine's language it maps onto one of ours.
TEST(DetectWindows, AlwaysTellsALanguage) {
  Parsed p = detectSystem();
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.lang == EN || p.lang == VI) << p.lang;
  EXPECT_EQ(detect(), p.lang);
}

}  // namespace
}  // namespace yav::i18n
