// A value or a plain failure text: how every update operation reports its
// result, so that the bridge can hand the text to the page unchanged.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dovrel::update {

struct Failure {
  std::string message;
};

template <typename T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const std::string& error() const { return std::get<Failure>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

// An operation that has nothing to return but may fail.
struct Done {};
using Status = Outcome<Done>;

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

}  // namespace dovrel::update
