// Generic-password items of the macOS login Keychain, reached through the
// system's `security` program as Claude Code reaches them. A secret never
// goes on a command line, where every other process could read it: it
// travels on the standard input of `security -i`.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace yav::keychain {

struct Item {
  std::string service;
  std::string account;
};

// The item does not exist.
extern const Error ErrNotFound;

// `security` ran and said no: "the Keychain refused to <op> item "<service>"
// (security exit status <n>: <what it said>)".
struct RefusedError : ErrorValue {
  std::string op;
  std::string service;
  int status;
  std::string said;
  RefusedError(std::string op_, std::string service_, int status_, std::string said_)
      : op(std::move(op_)), service(std::move(service_)), status(status_), said(std::move(said_)) {}
  std::string message() const override;
};

// `security` gave no answer within kAnswerLimit, and was ended: "the
// Keychain did not answer when asked to <op> item "<service>"". A prompt
// can keep it waiting for as long as nobody answers it, and Claude Code
// takes over its lock folders once they are ten seconds old.
struct NoAnswerError : ErrorValue {
  std::string op;
  std::string service;
  NoAnswerError(std::string op_, std::string service_)
      : op(std::move(op_)), service(std::move(service_)) {}
  std::string message() const override;
};

// How long one run of `security` may take: with the grace an ended one gets
// to go, short of the youngest age at which Claude Code takes its lock
// folders for abandoned.
constexpr std::chrono::seconds kAnswerLimit{5};

// `security` said yes, but the item does not hold what was written.
struct NotStoredError : ErrorValue {
  std::string service;
  explicit NotStoredError(std::string service_) : service(std::move(service_)) {}
  std::string message() const override;
};

// The secret cannot be handed over on `security -i`'s standard input, whose
// lines are limited; it is never put on the command line instead.
struct TooLongError : ErrorValue {
  std::size_t size;
  explicit TooLongError(std::size_t size_) : size(size_) {}
  std::string message() const override;
};

// Reaches the Keychain through the `security` program at program.
class Keychain {
 public:
  explicit Keychain(std::string program) : program_(std::move(program)) {}

  // The secret's bytes; ErrNotFound when the item is missing.
  Result<std::string> read(const Item& item) const;
  // Whether the item exists, without its secret leaving the Keychain.
  Result<bool> exists(const Item& item) const;
  // Creates the item or replaces its secret, then reads it back: a write
  // that did not land is never taken for one that did.
  Error write(const Item& item, std::string_view secret) const;
  // Write for a sealed blob, which is no secret without the key that
  // travels in another item: on standard input where the line has room,
  // else on the command line, as Claude Code itself writes it.
  Error writeSealed(const Item& item, std::string_view sealed) const;
  // Deletes the item; a missing one is no error.
  Error remove(const Item& item) const;

 private:
  std::string program_;
};

// --- Pure pieces, portable so that both builds test them. ---

// The longest line `security -i` reads whole, its newline included.
constexpr std::size_t kMaxInputLine = 4096;

// The line for `security -i` that stores secret in item, hex-encoded so that
// no byte of it needs quoting. TooLongError past kMaxInputLine; an item
// whose names cannot be quoted for that line is refused.
Result<std::string> addCommand(const Item& item, std::string_view secret);

// `security -i` reads its words as a shell would: a name in double quotes,
// refused when it holds a quote, a backslash or a control character.
Result<std::string> quoteWord(std::string_view word);

// The secret from `find-generic-password -w`'s output: the text without the
// newline `security` adds, or, for a secret it printed in hexadecimal (it
// does so when the secret is not printable text), the bytes themselves.
std::string decodeFound(std::string_view output);

// security's exit status for "the specified item could not be found"
// (errSecItemNotFound).
constexpr int kStatusNotFound = 44;

}  // namespace yav::keychain
