#include "tools/options.h"

namespace kesto::tag {

Options::Options(Arguments arguments, std::initializer_list<OptionSpec> known) {
  for (std::size_t i = 0; i < arguments.size() && problem_.empty(); ++i) {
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
      problem_ = "unknown option \"" + word + "\"";
    } else if (given_.contains(word)) {
      problem_ = word + " is given twice";
    } else if (!match->TakesValue) {
      given_.emplace(word, "");
    } else if (i + 1 == arguments.size()) {
      problem_ = word + " needs a value";
    } else {
      given_.emplace(word, arguments[++i]);
    }
  }
}

bool Options::Has(std::string_view name) const { return given_.find(name) != given_.end(); }

std::optional<std::string> Options::Value(std::string_view name) const {
  const auto found = given_.find(name);
  if (found == given_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kesto::tag
