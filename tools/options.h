// The arguments of one subcommand: positional words and "--name [value]"
// options, each option at most once.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"
#include "tools/command_line.h"

namespace kesto::tag {

struct OptionSpec {
  std::string_view Name;  // with the leading "--"
  bool TakesValue = false;
  std::string_view ValueName = "a value";  // for "--out needs a file"
};

class Options {
 public:
  Options(Arguments arguments, std::initializer_list<OptionSpec> known);

  // Whether the arguments fit the specs, or the complaint.
  const os::Status& Parsed() const { return parsed_; }
  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string, std::less<>> given_;
  os::Status parsed_;
};

}  // namespace kesto::tag
