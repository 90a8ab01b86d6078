// Every fallible function of the core, the jobs and kesto-tag returns a
// Status (done, or why not, in words for the user) or a Result<T> (the
// value, or why there is none); no other form carries an error.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kesto::os {

// Why something could not be done; converts to any Status or Result.
struct Failure {
  std::string Text;
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // done
  Status(Failure failure) : error_(std::move(failure.Text)), failed_(true) {}

  bool Ok() const { return !failed_; }
  // The reason; "" when Ok.
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : value_(std::move(failure)) {}

  bool Ok() const { return value_.index() == 0; }
  // The reason; "" when Ok.
  const std::string& Error() const {
    static const std::string none;
    return Ok() ? none : std::get<1>(value_).Text;
  }
  // The value; only when Ok.
  T& operator*() { return std::get<0>(value_); }
  const T& operator*() const { return std::get<0>(value_); }
  T* operator->() { return &std::get<0>(value_); }
  const T* operator->() const { return &std::get<0>(value_); }
  // The failure as a Status, or Ok.
  Status AsStatus() const { return Ok() ? Status() : Status(Failure{Error()}); }

 private:
  std::variant<T, Failure> value_;
};

}  // namespace kesto::os
