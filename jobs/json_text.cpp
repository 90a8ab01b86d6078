// The jobs' JSON values and their layout.
#include "jobs/json_text.h"

#include <cstdio>

namespace kesto::jobs {
namespace {

// The length of the well-formed UTF-8 character at text[at], or 0.
std::size_t CharLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  if (length == 0 || at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t n = 2; n < length; ++n) {
    if ((byte(at + n) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    char escaped[8];
    if (c >= 0x80) {
      if (const std::size_t length = CharLength(text, at); length > 0) {
        out.append(text.substr(at, length));
        at += length - 1;
      } else {
        std::snprintf(escaped, sizeof escaped, "\\udc%02x", static_cast<unsigned>(c));
        out += escaped;
      }
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

JsonValue JsonValue::String(std::string_view text) { return JsonValue(Kind::Scalar, Quoted(text)); }
JsonValue JsonValue::Number(std::int64_t value) { return JsonValue(Kind::Scalar, std::to_string(value)); }
JsonValue JsonValue::Bool(bool value) { return JsonValue(Kind::Scalar, value ? "true" : "false"); }

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
  members_.emplace_back(std::string(key), std::move(value));
  return *this;
}

JsonValue& JsonValue::Add(JsonValue value) {
  members_.emplace_back(std::string(), std::move(value));
  return *this;
}

std::string JsonValue::Line() const {
  if (kind_ == Kind::Scalar) return scalar_;
  std::string text(1, kind_ == Kind::Object ? '{' : '[');
  for (std::size_t n = 0; n < members_.size(); ++n) {
    if (n > 0) text += ',';
    if (kind_ == Kind::Object) text += Quoted(members_[n].first) + ":";
    text += members_[n].second.Line();
  }
  return text + (kind_ == Kind::Object ? '}' : ']');
}

std::string JsonValue::Text(int indent) const {
  if (kind_ == Kind::Scalar) return scalar_;
  const char* ends = kind_ == Kind::Object ? "{}" : "[]";
  if (members_.empty()) return {ends[0], ends[1]};
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  std::string text(1, ends[0]);
  for (std::size_t n = 0; n < members_.size(); ++n) {
    text += (n == 0 ? "\n" : ",\n") + inner;
    if (kind_ == Kind::Object) text += Quoted(members_[n].first) + ": ";
    text += members_[n].second.Text(indent + 2);
  }
  return text + "\n" + std::string(static_cast<std::size_t>(indent), ' ') + ends[1];
}

}  // namespace kesto::jobs
