// A value or a plain failure text. Every command and every service of the
// host reports through it, so that a failure reaches the page as the text it
// carries and no exception ever crosses the command boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dovrel {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_).text; }
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// The result of an operation that has nothing to return.
struct Done {};
using Status = Result<Done>;

inline Status done() { return Done{}; }

}  // namespace dovrel
