/*
 * Sorts a subcommand's words into positionals and options in one pass, checked against the specs
 * the caller gives. The pass stops at the first problem, which Parsed() then reports. Words and
 * options gathered by then may be partial, so Parsed() has to be checked before the rest is used.
 */
#include "tools/options.h"

namespace kesto::tag {

Options::Options(Arguments arguments, std::initializer_list<OptionSpec> known) {
  std::string problem;
  for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
    const std::string& word = arguments[i];
    if (!word.starts_with("--")) {
      positional_.push_back(word);
      continue;
    }
    const OptionSpec* match = nullptr;
    for (const OptionSpec& option : known) {
      if (option.Name == word) match = &option;
    }
    if (match == nullptr) {
      problem = "unknown option \"" + word + "\"";
    } else if (given_.contains(word)) {
      problem = word + " is given twice";
    } else if (!match->TakesValue) {
      given_.emplace(word, "");
    } else if (i + 1 == arguments.size()) {
      problem = word + " needs " + std::string(match->ValueName);
    } else {
      // The next word is the value whatever it looks like: "--out --json" names a file "--json".
      given_.emplace(word, arguments[++i]);
    }
  }
  if (!problem.empty()) parsed_ = os::Failure{problem};
}

bool Options::Has(std::string_view name) const { return given_.find(name) != given_.end(); }

std::optional<std::string> Options::Value(std::string_view name) const {
  const auto found = given_.find(name);
  if (found == given_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kesto::tag
