// Errors are values: every operation hands back its result together with an
// Error, and callers test an Error by identity (a sentinel) or by kind (a
// record type) through any depth of wrapping. Nothing is thrown across
// module boundaries.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace yav {

class Error;

// The payload behind an Error. Kinds derive from it and add their fields.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string message() const = 0;
  // The wrapped cause, or an empty Error.
  virtual Error cause() const;
};

// A shared, immutable error. The empty Error means "no error". One that is
// dropped must be dropped in plain sight, with a (void) and the reason.
class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorValue> v) : v_(std::move(v)) {}

  explicit operator bool() const { return v_ != nullptr; }
  std::string message() const { return v_ ? v_->message() : std::string(); }
  Error unwrap() const;
  const ErrorValue* get() const { return v_.get(); }

  // Identity: two Errors are equal when they share the same payload.
  friend bool operator==(const Error& a, const Error& b) { return a.v_ == b.v_; }

 private:
  std::shared_ptr<const ErrorValue> v_;
};

// A plain error with a fixed text.
Error newError(std::string text);

// An error whose text is "context: cause" and which unwraps to cause.
Error wrap(std::string context, Error cause);

// An error with a given full text that unwraps to cause (for texts where the
// cause does not stand at the end).
Error wrapWithText(std::string text, Error cause);

// True when err or anything it wraps is target (by identity).
bool isError(const Error& err, const Error& target);

// The first error in the chain of err that is of kind T, or nullptr.
template <class T>
const T* asKind(const Error& err) {
  for (Error e = err; e; e = e.unwrap()) {
    if (auto p = dynamic_cast<const T*>(e.get())) return p;
  }
  return nullptr;
}

template <class T, class... Args>
Error makeError(Args&&... args) {
  return Error(std::make_shared<const T>(std::forward<Args>(args)...));
}

// A failed file-system or system call: "op path: reason". notExist tells
// whether the reason is that the file or folder does not exist.
struct PathError : ErrorValue {
  std::string op;
  std::string path;
  std::string reason;
  bool notExist = false;
  PathError(std::string op_, std::string path_, std::string reason_, bool notExist_)
      : op(std::move(op_)),
        path(std::move(path_)),
        reason(std::move(reason_)),
        notExist(notExist_) {}
  std::string message() const override { return op + " " + path + ": " + reason; }
};

// True when err (through wrapping) reports that a file does not exist.
bool isNotExist(const Error& err);

// The result of an operation that gives a value: `auto [v, err] = f();`.
template <class T>
struct [[nodiscard]] Result {
  T value{};
  Error err;
};

}  // namespace yav
