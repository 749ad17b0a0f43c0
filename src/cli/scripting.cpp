// The forms of `ls` and `current` for scripts: one JSON document each, of a
// shape the README documents. Never a token: only the account's name,
// e-mail and plan, and dates.
#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/time.hpp"
#include "claude/login.hpp"
#include "cli/app.hpp"
#include "cli/table.hpp"
#include "session/session.hpp"
#include "usage/usage.hpp"

namespace yav::cli {

namespace {

// A time in ISO 8601, null when not recorded or outside the calendar.
void writeTime(json::Writer& w, const timeutil::Time& t) {
  if (t.zero || !timeutil::inFourDigitYears(t)) {
    w.null();
  } else {
    w.string(timeutil::utcISO(t));
  }
}

void writeWindow(json::Writer& w, const usage::Window& window, const timeutil::Time& now) {
  if (!window.used) {
    w.null();
    return;
  }
  w.beginObject().key("used").number(*window.used).key("resetsAt");
  writeTime(w, window.resetsAt);
  w.key("reset").boolean(usage::hasReset(window, now)).endObject();
}

std::optional<std::string> unlessEmpty(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

Error App::printProfilesJSON(const std::vector<profile::Profile>& profiles) {
  const std::string live = activeAccountId();
  const std::vector<std::string> running = inUseNames();
  const std::map<std::string, usage::Figures> figures = usage::loadFigures(figuresPath());
  const timeutil::Time now = timeutil::now();
  json::Writer out;
  out.beginObject().key("profiles").beginArray();
  for (const profile::Profile& p : profiles) {
    bool isLive = !p.account.uuid.empty() && p.account.id() == live;
    bool inSession = std::find(running.begin(), running.end(), p.name) != running.end();
    out.beginObject().key("name").string(p.name).key("email").string(p.account.email);
    out.key("organization").stringOrNull(unlessEmpty(p.account.orgName));
    out.key("plan").string(planOf(p)).key("live").boolean(isLive).key("loginExpires");
    writeTime(out, p.token.refreshExpires);
    out.key("inSession").boolean(inSession).key("usage");
    if (auto it = figures.find(p.account.id()); !p.account.uuid.empty() && it != figures.end()) {
      out.beginObject().key("fiveHour");
      writeWindow(out, it->second.limits.fiveHour, now);
      out.key("sevenDay");
      writeWindow(out, it->second.limits.sevenDay, now);
      out.key("seen");
      writeTime(out, it->second.seen);
      out.endObject();
    } else {
      out.null();
    }
    out.endObject();
  }
  out.endArray().key("cutOffSwitch").stringOrNull(unlessEmpty(cutOff)).endObject();
  auto [laid, err] = json::layout(out.text(), 0);
  if (err) return err;
  writeln(laid);
  return {};
}

Error App::printCurrentJSON() {
  json::Writer out;
  if (!cutOff.empty()) {
    // Claude Code holds a login, but whose cannot be told until the switch
    // is finished.
    out.beginObject().key("loggedIn").boolean(true).key("name").null().key("email").null();
    out.key("organization")
        .null()
        .key("plan")
        .null()
        .key("loginExpires")
        .null()
        .key("session")
        .null();
    out.key("cutOffSwitch").string(cutOff).endObject();
  } else {
    auto [live, err] = claude::readUsableLogin(paths);
    if (isError(err, claude::ErrNotLoggedIn)) {
      writeln("{\n  \"loggedIn\": false\n}");
      return {};
    }
    if (err) return err;
    claude::Account account = live.accountInfo();
    auto [found, ferr] = store.findByAccount(account);
    if (ferr) return ferr;
    std::string plan = planText(account, live.tokenInfo());
    out.beginObject().key("loggedIn").boolean(true).key("name");
    out.stringOrNull(found.found ? std::optional<std::string>(found.name) : std::nullopt);
    out.key("email").string(account.email);
    out.key("organization").stringOrNull(unlessEmpty(account.orgName));
    out.key("plan").string(plan).key("loginExpires");
    writeTime(out, live.tokenInfo().refreshExpires);
    out.key("session").stringOrNull(unlessEmpty(sessionName));
    out.key("cutOffSwitch").null().endObject();
  }
  auto [laid, lerr] = json::layout(out.text(), 0);
  if (lerr) return lerr;
  writeln(laid);
  return {};
}

}  // namespace yav::cli
