#include "keychain/keychain.hpp"

#include "base/text.hpp"
#include "process/process.hpp"

namespace yav::keychain {

const Error ErrNotFound = newError("the Keychain item does not exist");

std::string RefusedError::message() const {
  std::string text = text::format("the Keychain refused to %s item %q (security exit status %d",
                                  {op, service, status});
  if (!said.empty()) text += ": " + said;
  return text + ")";
}

std::string NoAnswerError::message() const {
  return text::format("the Keychain did not answer when asked to %s item %q", {op, service});
}

std::string NotStoredError::message() const {
  return text::format("the Keychain item %q does not hold what was written into it", {service});
}

std::string TooLongError::message() const {
  return text::format(
      "the credentials (%d bytes) are too long to hand to the Keychain on standard input",
      {static_cast<long long>(size)});
}

namespace {

// Runs security with args, input on its standard input, to op item, and
// collects what it writes.
Result<process::Outcome> runSecurity(const std::string& program, const std::string& op,
                                     const Item& item, const std::vector<std::string>& args,
                                     std::string_view input) {
  auto [outcome, err] = process::run({.program = program,
                                      .args = args,
                                      .in = process::Input::Text,
                                      .input = std::string(input),
                                      .out = process::Output::Collect,
                                      .err = process::Output::Collect,
                                      .limit = kAnswerLimit});
  if (isError(err, process::ErrTimedOut)) return {{}, makeError<NoAnswerError>(op, item.service)};
  return {std::move(outcome), err};
}

bool printableASCII(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// The first line of what security said, for an error message.
std::string firstLine(std::string_view said) {
  said = text::trimSpace(said);
  return std::string(said.substr(0, said.find('\n')));
}

Error refused(std::string op, const Item& item, const process::Outcome& outcome) {
  return makeError<RefusedError>(std::move(op), item.service, outcome.status,
                                 firstLine(outcome.err));
}

std::vector<std::string> itemArgs(std::string verb, const Item& item) {
  return {std::move(verb), "-a", item.account, "-s", item.service};
}

}  // namespace

Result<std::string> quoteWord(std::string_view word) {
  for (unsigned char c : word) {
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f) {
      return {{}, newError(text::format("%q cannot be named to the Keychain", {word}))};
    }
  }
  return {"\"" + std::string(word) + "\"", {}};
}

Result<std::string> addCommand(const Item& item, std::string_view secret) {
  auto [account, aerr] = quoteWord(item.account);
  if (aerr) return {{}, aerr};
  auto [service, serr] = quoteWord(item.service);
  if (serr) return {{}, serr};
  std::string line = "add-generic-password -U -a " + account + " -s " + service + " -X \"" +
                     text::hexEncode(secret) + "\"\n";
  if (line.size() > kMaxInputLine) return {{}, makeError<TooLongError>(secret.size())};
  return {std::move(line), {}};
}

std::string decodeFound(std::string_view output) {
  if (output.ends_with('\n')) output.remove_suffix(1);
  // A printable secret is printed as it is; only one that is not comes as
  // hexadecimal, so hex digits that decode to printable text were the text.
  if (std::optional<std::string> bytes = text::hexDecode(output);
      bytes && !output.empty() && !printableASCII(*bytes)) {
    return std::move(*bytes);
  }
  return std::string(output);
}

Result<std::string> Keychain::read(const Item& item) const {
  auto [outcome, err] =
      runSecurity(program_, "read", item,
                  {"find-generic-password", "-a", item.account, "-w", "-s", item.service}, {});
  if (err) return {{}, err};
  if (outcome.status == kStatusNotFound) return {{}, ErrNotFound};
  if (outcome.status != 0) return {{}, refused("read", item, outcome)};
  return {decodeFound(outcome.out), {}};
}

Result<bool> Keychain::exists(const Item& item) const {
  auto [outcome, err] =
      runSecurity(program_, "find", item, itemArgs("find-generic-password", item), {});
  if (err) return {false, err};
  if (outcome.status == kStatusNotFound) return {false, {}};
  if (outcome.status != 0) return {false, refused("find", item, outcome)};
  return {true, {}};
}

namespace {

// Runs one add of secret into item, then reads it back: security -i goes on
// after a command that fails, and may still exit 0, so a write that did not
// land is never taken for one that did.
Error addAndCheck(const Keychain& keychain, const std::string& program, const Item& item,
                  std::string_view secret, const std::vector<std::string>& args,
                  std::string_view input) {
  auto [outcome, err] = runSecurity(program, "write", item, args, input);
  if (err) return err;
  if (outcome.status != 0) return refused("write", item, outcome);
  auto [stored, rerr] = keychain.read(item);
  if (rerr) return rerr;
  if (stored != secret) return makeError<NotStoredError>(item.service);
  return {};
}

}  // namespace

Error Keychain::write(const Item& item, std::string_view secret) const {
  auto [line, lerr] = addCommand(item, secret);
  if (lerr) return lerr;
  return addAndCheck(*this, program_, item, secret, {"-i"}, line);
}

Error Keychain::writeSealed(const Item& item, std::string_view sealed) const {
  auto [line, lerr] = addCommand(item, sealed);
  if (!lerr) return addAndCheck(*this, program_, item, sealed, {"-i"}, line);
  if (!asKind<TooLongError>(lerr)) return lerr;
  std::vector<std::string> args = itemArgs("add-generic-password", item);
  args.insert(args.begin() + 1, "-U");
  args.insert(args.end(), {"-w", std::string(sealed)});
  return addAndCheck(*this, program_, item, sealed, args, {});
}

Error Keychain::remove(const Item& item) const {
  auto [outcome, err] =
      runSecurity(program_, "delete", item, itemArgs("delete-generic-password", item), {});
  if (err) return err;
  if (outcome.status == kStatusNotFound) return {};
  if (outcome.status != 0) return refused("delete", item, outcome);
  return {};
}

}  // namespace yav::keychain
