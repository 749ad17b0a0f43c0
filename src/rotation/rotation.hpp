// Moving a session, or the live files, to the account with the most room
// when its account runs out: when the status line should start a move, and
// the small log of the moves made.
//
// The status line runs after every message, perhaps in several Claude Codes
// at once, and must never wait: it only decides, from the figures it has
// just been handed and those kept before, and starts `yav next --auto`,
// which makes the move under yav's run lock and writes the log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"
#include "usage/usage.hpp"

namespace yav::rotation {

// Which figure reached the threshold; "hand" for a move asked for by hand.
inline constexpr std::string_view kFiveHour = "fiveHour";
inline constexpr std::string_view kSevenDay = "sevenDay";
inline constexpr std::string_view kByHand = "hand";

// The window of limits that reached at (in percent), the five-hour one
// first: kFiveHour, kSevenDay, or "" when neither did.
std::string_view reached(const usage::Limits& limits, int at);

// Whether the figures now are a crossing of the threshold: a window that
// reached it, where the figures kept before (nullopt: never seen) did not
// yet in that same window. Gives the window, or "". A window seen at or
// over the threshold already was either moved away from then, or is where
// a person chose to be.
std::string_view crossing(const std::optional<usage::Limits>& before, const usage::Limits& now,
                          int at);

// One move, or one that found no account with room (to is "").
struct Entry {
  timeutil::Time at;
  std::string place;  // the session's profile, "" for the live files
  std::string from;   // profiles
  std::string to;
  std::string why;             // kFiveHour, kSevenDay or kByHand
  std::optional<double> used;  // the figure that reached the threshold
};

// How many moves the log keeps, the newest.
inline constexpr std::size_t kKept = 50;

// The log, oldest first. A missing file, or a line that cannot be read,
// holds none.
std::vector<Entry> load(const std::string& path);

// Adds e to the log, keeping the newest kKept.
Error append(const std::string& path, const Entry& e);

// The newest entry of the log for place, or nullptr.
const Entry* newestAt(const std::vector<Entry>& log, const std::string& place);

// Whether the log has a move away from profile from, or a try that found
// no room, in the window of limits named by why that is running now:
// after the window's start (its reset time less its length; without a
// reset time, now less its length).
bool leftInWindow(const std::vector<Entry>& log, const std::string& from,
                  const usage::Limits& limits, std::string_view why, const timeutil::Time& now);

}  // namespace yav::rotation
