#include "claude/session.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::claude {
const Error ErrNotLoggedIn = newError("not logged in to Claude Code");
Account Session::AccountInfo() const { return ParseAccount(OAuthAccount); }
Token Session::TokenInfo() const { return ParseToken(Credentials); }
Result<Session> ReadSession(const Paths&) { return {{}, notYet("ReadSession")}; }
Error WriteSession(const Paths&, const Session&) { return notYet("WriteSession"); }
Account ParseAccount(std::string_view) { return {}; }
Token ParseToken(std::string_view) { return {}; }
Result<json::Object> readConfig(const std::string&) { return {{}, notYet("readConfig")}; }
Result<std::string> encodeJSON(const json::Object&) { return {{}, notYet("encodeJSON")}; }
bool isEmptyJSON(std::string_view) { return true; }
}
