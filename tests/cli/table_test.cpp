// The profile table: drawing, plan and expiry cells, and the active-row star
// read from real Claude Code files in a scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/app.hpp"
#include "cli/table.hpp"
#include "support/scoped_env.hpp"
#include "support/support.hpp"

namespace yav::cli {
namespace {

// Nanoseconds in a second. Offsets are counted in nanoseconds so that a case can lie a single one
// short of a full day.
constexpr std::int64_t kNs = 1'000'000'000;
constexpr std::int64_t kHour = 3600 * kNs;

timeutil::Time at(std::int64_t sec, std::int64_t plusNanos = 0) {
  std::int64_t total = sec * kNs + plusNanos;
  std::int64_t s = total / kNs, ns = total % kNs;
  if (ns < 0) {
    ns += kNs;
    --s;
  }
  return {s, static_cast<std::int32_t>(ns), false};
}

profile::Profile prof(std::string name, std::string uuid, std::string email, std::string plan,
                      std::string subscription = "", timeutil::Time expires = {}) {
  return {std::move(name),
          {std::move(uuid), std::move(email), std::move(plan), "", ""},
          {std::move(subscription), expires, ""}};
}

struct TableHarness {
  yavtest::TempDir dir;
  io::StringSink out;
  App app;

  explicit TableHarness(const i18n::Lang& lang = i18n::EN) {
    app.paths = {dir.at(".claude/.credentials.json"), dir.at(".claude.json")};
    app.store = profile::newStore(dir.at(".yavhome"));
    app.out = &out;
    app.lang = lang;
    yavtest::makeDirs(dir.at(".claude"));
  }

  void setLive(const std::string& oauthAccount) {
    yavtest::writeFile(
        app.paths.credentials,
        R"({"claudeAiOauth":{"accessToken":"test-access","scopes":["user:inference"],"subscriptionType":"max"}})");
    yavtest::writeFile(app.paths.config, R"({"theme":"dark","oauthAccount":)" + oauthAccount + "}");
  }
};

// Each column is its width plus two blanks: widths 1 and 7 give runs of 3 and 9 dashes.
TEST(TableLayout, BordersAndRowsPadByCodePoints) {
  EXPECT_EQ(border({1, 7}, "┌", "┬", "┐"), "┌───┬─────────┐");
  EXPECT_EQ(tableRow({1, 7}, {"*", "work"}), "│ * │ work    │");
  // A column whose texts are all empty still has its two blanks.
  EXPECT_EQ(border({0, 3}, "└", "┴", "┘"), "└──┴─────┘");
  EXPECT_EQ(tableRow({0, 3}, {"", "abc"}), "│  │ abc │");
  // "Gói" is three characters but four bytes.
  EXPECT_EQ(tableRow({5}, {"Gói"}), "│ Gói   │");
}

TEST(TableLayout, WidthsComeFromTheWidestCellAndATableWithoutRowsHasFourLines) {
  io::StringSink out;
  renderTable(out, {"", "Tên", "x"}, {{"", "ab", "much longer"}, {"", "Đăng nhập", ""}});
  EXPECT_EQ(out.str(),
            "┌──┬───────────┬─────────────┐\n"
            "│  │ Tên       │ x           │\n"
            "├──┼───────────┼─────────────┤\n"
            "│  │ ab        │ much longer │\n"
            "│  │ Đăng nhập │             │\n"
            "└──┴───────────┴─────────────┘\n");

  io::StringSink empty;
  renderTable(empty, {"A", "Bc"}, {});
  EXPECT_EQ(empty.str(),
            "┌───┬────┐\n"
            "│ A │ Bc │\n"
            "├───┼────┤\n"
            "└───┴────┘\n");
}

// A plan wins over the subscription, which is used only when the plan is empty. Just the first
// letter changes, so "claude max" becomes "Claude max", and it may be a letter outside ASCII, as
// in "élite".
TEST(TableCells, PlanFallsBackToTheSubscriptionAndIsCapitalised) {
  struct Case {
    std::string plan, subscription, want;
  } cases[] = {
      {"max", "pro", "Max"},
      {"Team", "pro", "Team"},
      {"", "pro", "Pro"},
      {"", "", ""},
      {"élite", "", "Élite"},
      {"", "enterprise", "Enterprise"},
      {"claude max", "", "Claude max"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planOf(prof("p", "u", "e", c.plan, c.subscription)), c.want)
        << c.plan << "/" << c.subscription;
  }
}

TEST(TableCells, ExpiryCountsWhole24HourPeriods) {
  // Fixes the time zone, so the calendar dates below are the same on every machine.
  yavtest::ScopedEnv utc("TZ", "UTC0");
  // An early afternoon start separates dates from periods: 23 hours later the date is already the
  // 15th, yet no full 24 hours have passed, so the text still says today. Likewise 47 h 59 min is
  // two dates on but only one whole period.
  const std::int64_t now = 1907672400;  // 2030-06-14 13:00:00 UTC
  struct Case {
    const char* name;
    // Distance of the expiry from now. Zero is not yet expired; one nanosecond less is.
    std::int64_t offsetNanos;
    std::string en, vi;
  } cases[] = {
      {"exactly now", 0, "2030-06-14 (today)", "2030-06-14 (hôm nay)"},
      {"23 h, tomorrow's date", 23 * kHour, "2030-06-15 (today)", "2030-06-15 (hôm nay)"},
      {"1 ns short of 24 h", 24 * kHour - 1, "2030-06-15 (today)", "2030-06-15 (hôm nay)"},
      {"24 h", 24 * kHour, "2030-06-15 (in 1 day)", "2030-06-15 (còn 1 ngày)"},
      {"47 h 59 min", 47 * kHour + 59 * 60 * kNs, "2030-06-16 (in 1 day)",
       "2030-06-16 (còn 1 ngày)"},
      {"48 h", 48 * kHour, "2030-06-16 (in 2 days)", "2030-06-16 (còn 2 ngày)"},
      {"400 days", 400 * 24 * kHour, "2031-07-19 (in 400 days)", "2031-07-19 (còn 400 ngày)"},
      {"1 ns past", -1, "2030-06-14 (expired)", "2030-06-14 (đã hết hạn)"},
      {"30 days past", -30 * 24 * kHour, "2030-05-15 (expired)", "2030-05-15 (đã hết hạn)"},
  };
  App en, vi;
  en.lang = i18n::EN;
  vi.lang = i18n::VI;
  for (const Case& c : cases) {
    EXPECT_EQ(en.expiryOf(at(now, c.offsetNanos), at(now)), c.en) << c.name;
    EXPECT_EQ(vi.expiryOf(at(now, c.offsetNanos), at(now)), c.vi) << c.name;
  }
  // The nanoseconds of both instants count, also across a second boundary.
  EXPECT_EQ(en.expiryOf(at(now + 86400), at(now, 1)), "2030-06-15 (today)");
  // Both instants carry one nanosecond, so they are again exactly 86,400 seconds apart, which
  // makes one whole day. The check above is one nanosecond short of that.
  EXPECT_EQ(en.expiryOf(at(now + 86400, 1), at(now, 1)), "2030-06-15 (in 1 day)");
  // Not recorded.
  EXPECT_EQ(en.expiryOf(timeutil::Time{}, at(now)), "-");
  EXPECT_EQ(vi.expiryOf(timeutil::Time{}, at(now)), "-");
}

// The star follows the account id, so only "work" gets it, and "noid" with its empty id stays
// unmarked. The plan cell shows the profile's own "Team", not the "max" in the live credentials.
TEST(ProfileTable, MarksTheLoggedInAccountAndPrintsTheLegend) {
  yavtest::ScopedEnv utc("TZ", "UTC0");
  TableHarness h;
  h.setLive(R"({"accountUuid":"u-work","emailAddress":"work@example.com"})");
  // No current time is passed in, so the one recorded expiry lies far in the past, where its text
  // cannot change as time goes on.
  h.app.printProfiles(
      {prof("home", "u-home", "home@example.com", "max"),
       prof("old", "u-old", "old@example.com", "", "pro", at(1000000000)),
       prof("work", "u-work", "work@example.com", "Team"), prof("noid", "", "", "")},
      false);
  EXPECT_EQ(h.out.str(),
            "┌───┬─────────┬──────────────────┬──────┬──────────────────────┐\n"
            "│   │ Profile │ Email            │ Plan │ Login expires        │\n"
            "├───┼─────────┼──────────────────┼──────┼──────────────────────┤\n"
            "│   │ home    │ home@example.com │ Max  │ -                    │\n"
            "│   │ old     │ old@example.com  │ Pro  │ 2001-09-09 (expired) │\n"
            "│ * │ work    │ work@example.com │ Team │ -                    │\n"
            "│   │ noid    │                  │      │ -                    │\n"
            "└───┴─────────┴──────────────────┴──────┴──────────────────────┘\n"
            "(*) Active\n");
}

// The marker column's header and cells are all empty, so only its two blanks remain. The legend is
// printed all the same.
TEST(ProfileTable, WithoutAStarTheMarkerColumnHasNoWidth) {
  const std::string want =
      "┌──┬─────────┬──────────────────┬──────┬───────────────┐\n"
      "│  │ Profile │ Email            │ Plan │ Login expires │\n"
      "├──┼─────────┼──────────────────┼──────┼───────────────┤\n"
      "│  │ home    │ home@example.com │ Max  │ -             │\n"
      "└──┴─────────┴──────────────────┴──────┴───────────────┘\n"
      "(*) Active\n";
  struct Case {
    const char* name;
    const char* oauthAccount;  // nullptr: not logged in
    const char* profileUUID;
  } cases[] = {
      {"not logged in", nullptr, "u-home"},
      {"another account", R"({"accountUuid":"u-other"})", "u-home"},
      // An account without an id matches nobody, not even a profile without one.
      {"both without id", R"({"emailAddress":"home@example.com"})", ""},
      {"config not JSON", "{", "u-home"},
  };
  for (const Case& c : cases) {
    // A new harness for each case, so that no login files are left over from the case before.
    TableHarness h;
    // A null account skips the call, leaving no login files at all. For "{" the config ends in
    // "{}", which closes the inner object but not the outer one, so the file as a whole is not
    // valid JSON.
    if (c.oauthAccount != nullptr) h.setLive(c.oauthAccount);
    h.app.printProfiles({prof("home", c.profileUUID, "home@example.com", "max")}, false);
    EXPECT_EQ(h.out.str(), want) << c.name;
  }
}

// Two profiles share one account id and both get the star. The last argument adds the "#" column,
// which counts from 1.
TEST(ProfileTable, NumberedInVietnameseMarksEveryProfileOfTheAccount) {
  yavtest::ScopedEnv utc("TZ", "UTC0");
  TableHarness h(i18n::VI);
  h.setLive(R"({"accountUuid":"u-a"})");
  h.app.printProfiles({prof("a", "u-a", "a@example.com", "pro", "", at(1000000000)),
                       prof("b", "u-a", "a@example.com", ""), prof("c", "", "", "")},
                      true);
  // Profile "b" has neither plan nor subscription, so its cell stays blank even though the live
  // credentials say "max". The last column is sized by the expired date: 23 characters, hence 25
  // dashes.
  EXPECT_EQ(h.out.str(),
            "┌───┬───┬─────────────┬───────────────┬─────┬─────────────────────────┐\n"
            "│ # │   │ Tên profile │ Email         │ Gói │ Đăng nhập hết hạn       │\n"
            "├───┼───┼─────────────┼───────────────┼─────┼─────────────────────────┤\n"
            "│ 1 │ * │ a           │ a@example.com │ Pro │ 2001-09-09 (đã hết hạn) │\n"
            "│ 2 │ * │ b           │ a@example.com │     │ -                       │\n"
            "│ 3 │   │ c           │               │     │ -                       │\n"
            "└───┴───┴─────────────┴───────────────┴─────┴─────────────────────────┘\n"
            "(*) Đang dùng\n");
}

}  // namespace
}  // namespace yav::cli
