// The profile table of `ls` and the account menu.
#include "cli/table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/text.hpp"
#include "base/time.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "session/session.hpp"

namespace yav::cli {

namespace {

constexpr std::string_view kHorizontal = "\u2500";  // ─
constexpr std::string_view kVertical = "\u2502";    // │

}  // namespace

// The 2 added to a width stands for the spaces tableRow puts on both sides of a cell. Widths of 3
// and 5 give runs of 5 and 7 strokes with the middle piece between them, so the two functions must
// change together.
std::string border(const std::vector<std::size_t>& widths, std::string_view left,
                   std::string_view middle, std::string_view right) {
  std::string line(left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) line.append(middle);
    for (std::size_t n = 0; n < widths[i] + 2; ++n) line.append(kHorizontal);
  }
  line.append(right);
  return line;
}

// The widths decide how many columns are drawn: a short row is filled up with blank cells, and
// cells beyond the last width are dropped.
std::string tableRow(const std::vector<std::size_t>& widths,
                     const std::vector<std::string>& cells) {
  std::string line(kVertical);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    static const std::string kEmpty;
    const std::string& cell = i < cells.size() ? cells[i] : kEmpty;
    std::size_t runes = text::runeCount(cell);
    line += ' ';
    line += cell;
    // Padding counts characters, not bytes, as an accented letter may take two bytes. The
    // comparison also keeps the unsigned subtraction from wrapping around when a cell is wider
    // than its column.
    if (widths[i] > runes) line.append(widths[i] - runes, ' ');
    line += ' ';
    line.append(kVertical);
  }
  return line;
}

void renderTable(io::TextSink& out, const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& given) {
  // Escaped before measuring, so that the columns fit what is shown.
  std::vector<std::vector<std::string>> rows;
  rows.reserve(given.size());
  for (const auto& row : given) {
    std::vector<std::string>& shown = rows.emplace_back();
    for (const std::string& cell : row) shown.push_back(text::visible(cell));
  }
  std::vector<std::size_t> widths;
  widths.reserve(header.size());
  for (const std::string& h : header) widths.push_back(text::runeCount(h));
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], text::runeCount(row[i]));
    }
  }
  auto put = [&out](std::string line) {
    line += '\n';
    out.write(line);
  };
  put(border(widths, "\u250C", "\u252C", "\u2510"));
  put(tableRow(widths, header));
  put(border(widths, "\u251C", "\u253C", "\u2524"));
  for (const auto& row : rows) put(tableRow(widths, row));
  put(border(widths, "\u2514", "\u2534", "\u2518"));
}

std::string planText(const claude::Account& account, const claude::Token& token) {
  if (!account.plan.empty()) return capitalize(account.plan);
  return capitalize(token.subscription);
}

std::string planOf(const profile::Profile& p) {
  return planText(p.account, p.token);
}

namespace {

// The address a profile is shown with: where another profile has the same
// address, one person is saved in two organizations, and only the
// organization tells the two apart.
std::string addressOf(const std::vector<profile::Profile>& profiles, const profile::Profile& p) {
  for (const profile::Profile& other : profiles) {
    if (&other == &p || other.account.id() == p.account.id() ||
        !text::equalFold(other.account.email, p.account.email)) {
      continue;
    }
    if (!p.account.orgName.empty()) return p.account.email + " (" + p.account.orgName + ")";
    if (!p.account.org.empty()) return p.account.email + " (" + p.account.org.substr(0, 8) + ")";
    break;
  }
  return p.account.email;
}

}  // namespace

std::string App::activeAccountId() const {
  // Any failure (no login, unreadable files, broken JSON) just means no star.
  if (!cutOff.empty()) return {};
  return claude::liveAccountId(paths);
}

std::string App::expiryOf(const timeutil::Time& expires, const timeutil::Time& now) const {
  if (expires.zero || !timeutil::inFourDigitYears(expires)) return "-";
  std::string date = timeutil::localDate(expires);
  if (timeutil::after(now, expires)) return t(MsgExpired, {date});
  // Whole 24-hour periods, not calendar days: 23 hours ahead is still "today"
  // even when the date shown is tomorrow's.
  constexpr std::int64_t kHour = 3'600'000'000'000;
  std::int64_t left = timeutil::subNanos(expires, now);
  double hours = static_cast<double>(left / kHour) + static_cast<double>(left % kHour) / 3.6e12;
  long long days = static_cast<long long>(std::trunc(hours / 24.0));
  if (days == 0) return t(MsgExpiresToday, {date});
  if (days == 1) return t(MsgExpiresInOneDay, {date});
  return t(MsgExpiresInDays, {date, days});
}

void App::printProfiles(const std::vector<profile::Profile>& profiles, bool numbered) {
  // Claude Code's files are read once for the whole table.
  const std::string active = activeAccountId();
  const std::vector<std::string> running = inUseNames();
  bool anyRunning = false;

  std::vector<std::string> header = {"", t(MsgColProfile), t(MsgColEmail), t(MsgColPlan),
                                     t(MsgColExpires)};
  if (numbered) header.insert(header.begin(), "#");
  // The usage column is there only for people whose status line records it.
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  const timeutil::Time now = timeutil::now();
  if (!figures.empty()) header.push_back(t(MsgColUsage));

  std::vector<std::vector<std::string>> rows;
  rows.reserve(profiles.size());
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const profile::Profile& p = profiles[i];
    // An account without an id can't be told apart from another one.
    std::string marker = (!p.account.uuid.empty() && p.account.id() == active) ? "*" : "";
    if (std::find(running.begin(), running.end(), p.name) != running.end()) {
      marker += "+";
      anyRunning = true;
    }
    std::vector<std::string> row = {marker, p.name, addressOf(profiles, p), planOf(p),
                                    expiryOf(p.token.refreshExpires, now)};
    if (numbered) row.insert(row.begin(), std::to_string(i + 1));
    if (!figures.empty()) {
      auto it = figures.find(p.account.id());
      row.push_back(it == figures.end() || p.account.uuid.empty() ? "-"
                                                                  : usageText(it->second, now));
    }
    rows.push_back(std::move(row));
  }
  renderTable(*out, header, rows);
  writeln(t(MsgActiveLegend));
  if (anyRunning) writeln(t(MsgSessionLegend));
}

}  // namespace yav::cli
