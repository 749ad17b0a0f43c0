#include "fuzz/checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "atomicfile/atomicfile.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "claude/login.hpp"
#include "config/config.hpp"

namespace yavfuzz {

namespace {

// It never returns, so code after a PROPERTY may rely on the condition, as checkJson does when it
// reads *s after has_value().
[[noreturn]] void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "property broken: %s (input of %zu bytes)\n", what, input.size());
  std::abort();
}

// The macro uses the name input from the function around it, so a check has to call its parameter
// that. The do-while makes it a single statement that needs its semicolon.
#define PROPERTY(cond, what)          \
  do {                                \
    if (!(cond)) broken(what, input); \
  } while (0)

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    yav::text::Rune r = yav::text::decodeRune(s, i);
    // A real U+FFFD takes three bytes; one byte standing for it is invalid.
    if (r.cp == yav::text::kReplacement && r.size == 1) return false;
    // The loop ends only if each size is at least 1, which checkText verifies for the decoder.
    i += r.size;
  }
  return true;
}

// The tokens of a valid JSON text, white space dropped. Raw U+2028 and
// U+2029 inside strings are written as their escapes, the one change that
// re-laying out may make to a token.
std::vector<std::string> tokens(std::string_view s) {
  // For [1, "a"] the result is five tokens: the two brackets, the 1, the comma and the quoted
  // string. Strings keep their quotes, so "1" and 1 stay different.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',') {
      out.emplace_back(1, c);
      ++i;
    } else if (c == '"') {
      std::string tok = "\"";
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') {
          tok += s.substr(i, 2);
          i += 2;
        } else if (s.compare(i, 3, "\xE2\x80\xA8") == 0) {
          tok += "\\u2028";
          i += 3;
        } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
          tok += "\\u2029";
          i += 3;
        } else {
          tok += s[i++];
        }
      }
      tok += '"';
      ++i;
      out.push_back(tok);
    } else {
      // Numbers, true, false and null run up to the next blank, mark or quote and keep their
      // spelling, so 1.0e+2 and 100 are different tokens.
      std::size_t j = i;
      while (j < s.size() &&
             std::string_view(" \t\n\r{}[]:,\"").find(s[j]) == std::string_view::npos) {
        ++j;
      }
      out.emplace_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

}  // namespace

void checkJson(std::string_view input) {
  yav::Error invalid = yav::json::validate(input);
  auto [obj, err] = yav::json::decodeObject(input);
  // The fast reader takes any text without harm, and splits what the full
  // one accepts exactly as it does.
  auto [skimmed, skimErr] = yav::json::skimObjectView(input);
  if (!err) {
    PROPERTY(!skimErr, "the fast reader refused an object the full one took");
    PROPERTY(yav::json::Object(skimmed.begin(), skimmed.end()) == obj,
             "the fast reader split an object otherwise");
  }
  if (invalid) {
    PROPERTY(err, "decodeObject accepted what validate refused");
    return;
  }
  yav::json::Kind kind = yav::json::kindOf(input);
  bool objectLike = kind == yav::json::Kind::Object || kind == yav::json::Kind::Null;
  PROPERTY(!err == objectLike, "decodeObject disagrees with the value's kind");
  for (const auto& [name, raw] : obj) {
    PROPERTY(!yav::json::validate(raw), "a member's raw value is not valid JSON");
    PROPERTY(yav::json::decodeName(yav::json::encodeName(name)) == name,
             "a member name does not read back as itself");
    if (yav::json::kindOf(raw) == yav::json::Kind::String) {
      auto s = yav::json::decodeString(raw);
      PROPERTY(s.has_value(), "a string member does not decode");
      PROPERTY(validUtf8(*s), "a decoded string is not valid UTF-8");
    }
    if (yav::json::kindOf(raw) == yav::json::Kind::Number) {
      (void)yav::json::decodeNumber(raw);
    }
  }
}

void checkLayout(std::string_view input) {
  if (yav::json::validate(input)) {
    auto [out, err] = yav::json::layout(input, 0);
    PROPERTY(err, "layout accepted an invalid text");
    return;
  }
  auto [once, err] = yav::json::layout(input, 0);
  PROPERTY(!err, "layout refused a valid text");
  PROPERTY(!yav::json::validate(once), "layout gave an invalid text");
  PROPERTY(tokens(once) == tokens(input), "layout changed a token");
  auto [twice, err2] = yav::json::layout(once, 0);
  PROPERTY(!err2 && twice == once, "layout is not idempotent");
  PROPERTY(once.find(" \n") == std::string::npos, "layout left a trailing blank");
  std::string pieces, rest;
  yav::Error perr = yav::json::emitLayout(rest, input, 0, [&](std::string_view piece) {
    pieces += piece;
    return yav::Error{};
  });
  PROPERTY(!perr && pieces + rest == once, "layout in pieces differs from layout whole");

  // A member told laid out is written as it stands, so it must be exactly
  // what laying it out gives.
  auto [laid, lerr] = yav::json::decodeObjectLaidOut(input);
  auto [view, verr] = yav::json::decodeObjectView(input);
  PROPERTY(!lerr == !verr && laid.members == view, "the laid-out decode differs from the decode");
  for (const auto& [name, raw] : laid.members) {
    if (!laid.laidOut.contains(raw.data())) continue;
    auto [member, merr] = yav::json::layout(raw, 1);
    PROPERTY(!merr && member == raw, "a member told laid out is not");
  }
  // And the other way: a member that stands laid out is found so.
  if (!lerr && yav::json::kindOf(input) == yav::json::Kind::Object) {
    std::string rebuilt = "{";
    for (const auto& [name, raw] : laid.members) {
      rebuilt += (rebuilt.size() > 1 ? ", " : "") + yav::json::encodeString(name) + ": " +
                 yav::json::layout(raw, 1).value;
    }
    rebuilt += "}";
    auto [again, aerr] = yav::json::decodeObjectLaidOut(rebuilt);
    PROPERTY(!aerr && again.laidOut.size() == again.members.size(),
             "a laid-out member is not found so");
    PROPERTY(again.members == yav::json::decodeObjectView(rebuilt).value,
             "a laid-out text is split otherwise");
  }
}

void checkAccount(std::string_view input) {
  yav::claude::Account a = yav::claude::parseAccount(input);
  PROPERTY(validUtf8(a.uuid) && validUtf8(a.email) && validUtf8(a.plan),
           "an account field is not valid UTF-8");
  if (yav::json::validate(input)) {
    PROPERTY(a.uuid.empty() && a.email.empty() && a.plan.empty(),
             "an invalid text gave account fields");
  }
}

void checkToken(std::string_view input) {
  yav::claude::Token t = yav::claude::parseToken(input);
  PROPERTY(t.refreshExpires.zero || t.refreshExpires.sec > 0 || t.refreshExpires.nsec > 0,
           "a recorded expiry is not after the epoch");
  PROPERTY(t.refreshExpires.nsec >= 0 && t.refreshExpires.nsec < 1000000000,
           "nanoseconds out of range");
  PROPERTY(validUtf8(t.subscription), "the subscription is not valid UTF-8");
}

void checkSettings(std::string_view input) {
  // The reader takes a path, as the program uses it.
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("yav-fuzz-settings-" + std::to_string(std::random_device{}()) + ".json"))
          .string();
  if (yav::atomicfile::write(path, input, 0600)) broken("cannot write the scratch file", input);
  auto [cfg, err] = yav::config::load(path);
  if (!err) {
    PROPERTY(!yav::json::validate(input), "settings accepted from invalid JSON");
    PROPERTY(validUtf8(cfg.language), "the language is not valid UTF-8");
  }
}

void checkText(std::string_view input) {
  std::size_t count = 0, bytes = 0;
  // For the bytes 41 C3 A9 the sizes are 1 and 2, so the count ends at 2 and the bytes at 3.
  for (std::size_t i = 0; i < input.size(); ++count) {
    yav::text::Rune r = yav::text::decodeRune(input, i);
    // This comes before the step: a size of 0 would loop forever, and one too large would run past
    // the end.
    PROPERTY(r.size >= 1 && r.size <= 4 && i + r.size <= input.size(), "bad rune size");
    i += r.size;
    bytes += r.size;
  }
  PROPERTY(bytes == input.size(), "runes do not cover the input");
  PROPERTY(yav::text::runeCount(input) == count, "runeCount disagrees with decoding");

  std::string q = yav::text::quote(input);
  PROPERTY(q.size() >= 2 && q.front() == '"' && q.back() == '"', "quote lost its quotes");
  PROPERTY(validUtf8(q), "quote gave invalid UTF-8");
  for (char c : q) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the test.
    PROPERTY(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "quote let a control through");
  }

  std::string lower = yav::text::toLower(input), upper = yav::text::toUpper(input);
  PROPERTY(validUtf8(lower) && validUtf8(upper), "case mapping gave invalid UTF-8");
  // Characters are compared and not bytes, as a letter's other case may take a different number of
  // bytes in UTF-8.
  PROPERTY(yav::text::runeCount(lower) == count && yav::text::runeCount(upper) == count,
           "case mapping changed the number of characters");
  PROPERTY(yav::text::equalFold(input, input), "a text is not equal to itself under folding");

  std::string_view trimmed = yav::text::trimSpace(input);
  // The result has to be a view into the input itself, so pointers are compared; that also holds
  // for an empty result.
  PROPERTY(trimmed.data() >= input.data() &&
               trimmed.data() + trimmed.size() <= input.data() + input.size(),
           "trimSpace left the input");
}

const std::vector<Target>& targets() {
  // Built on the first call and kept until the program ends, so the returned reference stays good.
  static const std::vector<Target> all = {
      {"json", checkJson},   {"layout", checkLayout},     {"account", checkAccount},
      {"token", checkToken}, {"settings", checkSettings}, {"text", checkText},
  };
  return all;
}

}  // namespace yavfuzz
