// The forms of `ls` and `current` for scripts: one JSON document each, of a
// shape the README documents. Never a token: only the account's name,
// e-mail and plan, and dates.
#include "base/json.hpp"
#include "base/time.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "cli/table.hpp"
#include "session/session.hpp"
#include "usage/usage.hpp"

namespace yav::cli {

namespace {

std::string jsonText(const std::string& s) {
  return json::encodeString(s);
}

std::string jsonTime(const timeutil::Time& t) {
  return t.zero || !timeutil::inFourDigitYears(t) ? "null" : jsonText(timeutil::utcISO(t));
}

std::string jsonNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string jsonWindow(const usage::Window& w, const timeutil::Time& now) {
  if (!w.used) return "null";
  return "{\"used\": " + jsonNumber(*w.used) + ", \"resetsAt\": " + jsonTime(w.resetsAt) +
         ", \"reset\": " + (usage::HasReset(w, now) ? "true" : "false") + "}";
}

}  // namespace

Error App::printProfilesJSON(const std::vector<profile::Profile>& profiles) {
  const std::string live = activeUUID();
  const std::vector<std::string> running = inUseNames();
  const std::map<std::string, usage::Figures> figures = usage::LoadFigures(figuresPath());
  const timeutil::Time now = timeutil::now();
  std::string out = "{\"profiles\": [";
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const profile::Profile& p = profiles[i];
    bool isLive = !p.Account.UUID.empty() && p.Account.UUID == live;
    bool inSession = std::find(running.begin(), running.end(), p.Name) != running.end();
    std::string use = "null";
    if (auto it = figures.find(p.Account.UUID); !p.Account.UUID.empty() && it != figures.end()) {
      use = "{\"fiveHour\": " + jsonWindow(it->second.limits.fiveHour, now) +
            ", \"sevenDay\": " + jsonWindow(it->second.limits.sevenDay, now) +
            ", \"seen\": " + jsonTime(it->second.seen) + "}";
    }
    if (i > 0) out += ", ";
    out += "{\"name\": " + jsonText(p.Name) + ", \"email\": " + jsonText(p.Account.Email) +
           ", \"plan\": " + jsonText(planOf(p)) + ", \"live\": " + (isLive ? "true" : "false") +
           ", \"loginExpires\": " + jsonTime(p.Token.RefreshExpires) +
           ", \"inSession\": " + (inSession ? "true" : "false") + ", \"usage\": " + use + "}";
  }
  out += "], \"cutOffSwitch\": " + (cutOff.empty() ? std::string("null") : jsonText(cutOff)) + "}";
  auto [laid, err] = json::layout(out, 0);
  if (err) return err;
  writeln(laid);
  return {};
}

Error App::printCurrentJSON() {
  std::string out;
  if (!cutOff.empty()) {
    // Claude Code holds a login, but whose cannot be told until the switch
    // is finished.
    out =
        "{\"loggedIn\": true, \"name\": null, \"email\": null, \"plan\": null, "
        "\"loginExpires\": null, \"session\": null, \"cutOffSwitch\": " +
        jsonText(cutOff) + "}";
  } else {
    auto [live, err] = claude::ReadUsableLogin(paths);
    if (isError(err, claude::ErrNotLoggedIn)) {
      writeln("{\n  \"loggedIn\": false\n}");
      return {};
    }
    if (err) return err;
    claude::Account account = live.AccountInfo();
    auto [found, ferr] = store.FindByUUID(account.UUID);
    if (ferr) return ferr;
    std::string plan = planText(account, live.TokenInfo());
    out = "{\"loggedIn\": true, \"name\": " +
          (found.found ? jsonText(found.name) : std::string("null")) +
          ", \"email\": " + jsonText(account.Email) + ", \"plan\": " + jsonText(plan) +
          ", \"loginExpires\": " + jsonTime(live.TokenInfo().RefreshExpires) +
          ", \"session\": " + (sessionName.empty() ? std::string("null") : jsonText(sessionName)) +
          ", \"cutOffSwitch\": null}";
  }
  auto [laid, lerr] = json::layout(out, 0);
  if (lerr) return lerr;
  writeln(laid);
  return {};
}

}  // namespace yav::cli
