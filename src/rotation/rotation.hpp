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
  // For a try that found no room: the account that has room first, and
  // when (zero when no reset time tells).
  std::string free;
  timeutil::Time until;
  std::vector<std::string> busy;  // or the accounts with room, all in use elsewhere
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

// Whether the log has an automatic move away from profile from in the
// window of limits named by why that is running now: after the window's
// start (its reset time less its length; without a reset time, now less
// its length), and before a reset time that has passed.
bool leftInWindow(const std::vector<Entry>& log, const std::string& from,
                  const usage::Limits& limits, std::string_view why, const timeutil::Time& now);

// When the windows that profile name was left in at the threshold start
// afresh: nullopt when it was left in none that runs now, a zero time when
// no reset time tells.
std::optional<timeutil::Time> leftUntil(const std::vector<Entry>& log, const std::string& name,
                                        const usage::Limits& limits, const timeutil::Time& now);

// The newest try at place that found no room, while it is the newest entry
// there and was made from profile from; nullptr otherwise.
const Entry* noRoomAt(const std::vector<Entry>& log, const std::string& place,
                      const std::string& from);

// The window of limits named by why (kFiveHour or kSevenDay).
const usage::Window& windowOf(const usage::Limits& limits, std::string_view why);

// How many times Pro's limits a plan has, from the subscription type and
// the rate-limit tier Claude Code keeps in the credentials: Max is five
// times Pro unless its tier says twenty; an unknown plan counts as Pro.
int planWeight(std::string_view subscription, std::string_view tier);

// One saved account as the choice sees it.
struct Candidate {
  std::string name;
  std::optional<usage::Limits> figures;  // the kept ones; nullopt: never seen
  int weight = 1;
  bool current = false;  // the account the place is on now
  bool busy = false;     // live or in a session elsewhere: no way on
  // When it was left at the threshold in a window that still runs, when
  // that window starts afresh (zero: not left, or no reset time known).
  bool left = false;
  timeutil::Time leftUntil;
};

// Where a candidate stands: room below the threshold, never seen, or at or
// over it.
enum class Standing { Room, Unknown, Full };

struct Measure {
  Standing standing = Standing::Unknown;
  std::optional<double> five, week;  // used now, as far as known
  double room = 0;                   // the weighted room left in the scarcer window
  timeutil::Time resets;             // when the scarcer window starts afresh
  timeutil::Time freeAt;             // for Full: when it has room again (zero: not known)
};
Measure measure(const Candidate& c, int at, const timeutil::Time& now);

// The outcome of a choice.
struct Choice {
  enum class Kind {
    Move,        // to the account at index to
    StayBest,    // the current account has the most room
    StayNoRoom,  // no account has room; free and until say which first, when
    StayAlone,   // no other account is saved
    StayBusy,    // the accounts with room are all in use elsewhere
    None,        // no account at all
  };
  Kind kind = Kind::None;
  std::size_t to = 0;  // the account moved to, or the current one when staying
  std::string free;
  timeutil::Time until;
  std::vector<std::string> busy;  // for StayBusy
};

// Chooses among candidates (at most one current) with threshold at: the
// account with room that ranks first, and only when it has more room than
// the current one. The ranking: accounts with room by the most weighted
// room left in their scarcer window, then the lower weekly figure, then
// the earlier reset, then by name; then accounts never seen; never an
// account at or over the threshold, one in use elsewhere, or one left at
// the threshold in a window that still runs.
Choice choose(const std::vector<Candidate>& candidates, int at, const timeutil::Time& now);

}  // namespace yav::rotation
