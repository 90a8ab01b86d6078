// An environment variable set for as long as a test needs it, and given
// back its former value (or none) after: the user's data and cache folders
// are found through the environment, and a test must never write to the
// real ones.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kesto::testing {

class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* now = std::getenv(name_.c_str())) saved_ = now;
    Set(value);
  }
  ~ScopedVariable() {
    if (saved_) {
      Set(*saved_);
    } else {
#ifdef _WIN32
      ::_putenv_s(name_.c_str(), "");
#else
      ::unsetenv(name_.c_str());
#endif
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name_.c_str(), value.c_str());
#else
    ::setenv(name_.c_str(), value.c_str(), 1);
#endif
  }
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace kesto::testing
