// The jobs' JSON values and their layout.
#include "jobs/json_text.h"

#include "jobs/json_object.h"

namespace kesto::jobs {

// A scalar becomes finished JSON text as it is made, so Line and Text hand scalar_ out unchanged;
// Number(-5) holds "-5".
JsonValue JsonValue::String(std::string_view text) { return JsonValue(Kind::Scalar, JsonQuoted(text)); }
JsonValue JsonValue::Number(std::int64_t value) { return JsonValue(Kind::Scalar, std::to_string(value)); }
JsonValue JsonValue::Bool(bool value) { return JsonValue(Kind::Scalar, value ? "true" : "false"); }

// Appends without looking for the key, so a key set twice is written twice. The reference returned
// lets calls be chained.
JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
  members_.emplace_back(std::string(key), std::move(value));
  return *this;
}

JsonValue& JsonValue::Add(JsonValue value) {
  // Items share members_ with an object's members; their empty key is never written, since Line
  // and Text write keys for objects only.
  members_.emplace_back(std::string(), std::move(value));
  return *this;
}

std::string JsonValue::Line() const {
  if (kind_ == Kind::Scalar) return scalar_;
  std::string text(1, kind_ == Kind::Object ? '{' : '[');
  for (std::size_t n = 0; n < members_.size(); ++n) {
    if (n > 0) text += ',';
    if (kind_ == Kind::Object) text += JsonQuoted(members_[n].first) + ":";
    text += members_[n].second.Line();
  }
  return text + (kind_ == Kind::Object ? '}' : ']');
}

std::string JsonValue::Text(int indent) const {
  if (kind_ == Kind::Scalar) return scalar_;
  const char* ends = kind_ == Kind::Object ? "{}" : "[]";
  // Without this an empty object or array would be split over two lines.
  if (members_.empty()) return {ends[0], ends[1]};
  // indent is that of the line the value starts on: at 0, members stand at 2 spaces and the
  // closing bracket at 0; a nested value gets 2, so its members stand at 4.
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  std::string text(1, ends[0]);
  for (std::size_t n = 0; n < members_.size(); ++n) {
    text += (n == 0 ? "\n" : ",\n") + inner;
    if (kind_ == Kind::Object) text += JsonQuoted(members_[n].first) + ": ";
    text += members_[n].second.Text(indent + 2);
  }
  return text + "\n" + std::string(static_cast<std::size_t>(indent), ' ') + ends[1];
}

}  // namespace kesto::jobs
