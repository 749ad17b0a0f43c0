#include "base/error.hpp"

namespace yav {

Error ErrorValue::cause() const {
  return Error();
}

Error Error::unwrap() const {
  return v_ ? v_->cause() : Error();
}

namespace {

struct PlainError : ErrorValue {
  std::string text;
  explicit PlainError(std::string t) : text(std::move(t)) {}
  std::string message() const override { return text; }
};

struct WrappedError : ErrorValue {
  std::string text;
  Error inner;
  WrappedError(std::string t, Error e) : text(std::move(t)), inner(std::move(e)) {}
  std::string message() const override { return text; }
  Error cause() const override { return inner; }
};

}  // namespace

Error newError(std::string text) {
  return Error(std::make_shared<const PlainError>(std::move(text)));
}

Error wrap(std::string context, Error cause) {
  std::string text = std::move(context) + ": " + cause.message();
  return wrapWithText(std::move(text), std::move(cause));
}

Error wrapWithText(std::string text, Error cause) {
  return Error(std::make_shared<const WrappedError>(std::move(text), std::move(cause)));
}

bool isError(const Error& err, const Error& target) {
  if (!target) return !err;
  for (Error e = err; e; e = e.unwrap()) {
    if (e == target) return true;
  }
  return false;
}

bool isNotExist(const Error& err) {
  const PathError* p = asKind<PathError>(err);
  return p != nullptr && p->notExist;
}

}  // namespace yav
