// How much of each account's usage limits is used: what Claude Code hands
// its status line, and the latest figures kept per account.
//
// Claude Code runs the status line command after every message, perhaps in
// several terminals at once, so everything here is quick, writes
// atomically, and treats whatever it cannot read as not there.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"

namespace yav::usage {

// One usage window: the share used, in percent, and when it starts afresh.
struct Window {
  std::optional<double> used;
  timeutil::Time resetsAt;  // zero when not told
};

// Declared before Limits, whose defaulted comparison needs it.
inline bool operator==(const Window& a, const Window& b) {
  return a.used == b.used && a.resetsAt == b.resetsAt;
}

// The five-hour and the weekly window.
struct Limits {
  Window fiveHour;
  Window sevenDay;
  bool any() const { return fiveHour.used.has_value() || sevenDay.used.has_value(); }
  friend bool operator==(const Limits&, const Limits&) = default;
};

// Whether the window started afresh since its figure was seen: its reset
// time has passed.
bool hasReset(const Window& w, const timeutil::Time& now);

// The share used now, as far as known: 0 for a window that has reset.
std::optional<double> usedNow(const Window& w, const timeutil::Time& now);

// What yav reads of the object Claude Code passes its status line. Any
// member may be missing, or of a shape yav does not know; both count as
// missing, never as an error.
struct StatusInput {
  std::string conversationId;  // Claude Code's session_id: one conversation
  std::string model;           // model.display_name
  Limits limits;
};
StatusInput parseStatusInput(std::string_view text);

// An account's latest figures, and when they were seen last to change.
struct Figures {
  Limits limits;
  timeutil::Time seen;
};

// The figures of every account, by account id, kept in path. A missing or
// unreadable file holds none.
std::map<std::string, Figures> loadFigures(const std::string& path);

// Keeps limits as account id's latest figures, seen at now; the file is
// written only when a figure differs from the one kept, and never over a
// file that is there but cannot be read. True when written.
Result<bool> recordFigures(const std::string& path, const std::string& id, const Limits& limits,
                           const timeutil::Time& now);

// How long after a switch or a move a Claude Code may still hand over the
// figures of the account it left.
inline constexpr std::int64_t kLateSeconds = 15 * 60;

// The account other than id whose figures limits are ("" when they may be
// id's): right after a switch or a move a Claude Code still hands over the
// figures of the account it left, from its last answer or from a request
// that was under way. Figures exactly those kept for another account are
// that account's. Otherwise a window starts when its account is first used
// in it, so its reset time names that account's window: figures that carry
// none of the reset times kept for id, and every one kept for another
// account that was in use lately (its figures changed within kLateSeconds
// of now, or it is among left, the accounts just moved away from), are
// that account's, whatever their percentages.
std::string whoseFigures(const std::map<std::string, Figures>& kept, const std::string& id,
                         const Limits& limits, const timeutil::Time& now,
                         const std::vector<std::string>& left);

}  // namespace yav::usage
