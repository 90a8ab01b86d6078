/*
 * Builds JSON text by appending: the typed Add methods render their value and pass it to AddRaw,
 * which writes the comma, quoted key and colon before it into one growing string. They return the
 * object so that calls can be chained, and members stay in call order. Strings go through
 * JsonQuoted, which relies on Utf8CharLength to copy valid UTF-8 unchanged and to escape stray
 * bytes.
 */
#include "jobs/json_object.h"

#include <cmath>
#include <cstdio>

namespace kesto::jobs {

// The byte length of the well-formed UTF-8 character starting at at, or 0 when there is none. at
// must be below text.size(), as the lead byte is read without a check.
std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A continuation byte, C0, C1 or anything from F5 up cannot lead a character.
    return 0;
  }
  // Has to come before the reads below: E2 82 at the end of text wants three bytes, has two, and
  // gives 0.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}


std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t length = Utf8CharLength(text, at);
      if (length == 0) {
        // The byte as a lone low surrogate, as Python's surrogateescape
        // reads it: the text stays valid JSON and still names the file.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\udc%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += escaped;
      } else {
        out.append(text.substr(at, length));
        // The loop's own ++at steps over the character's last byte.
        at += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// value goes in as it is, so it must already be valid JSON; a repeated key is not detected and
// appears twice.
void JsonObject::AddRaw(std::string_view key, const std::string& value) {
  if (!members_.empty()) members_ += ',';
  members_ += JsonQuoted(key) + ":" + value;
}

JsonObject& JsonObject::AddString(std::string_view key, std::string_view value) {
  AddRaw(key, JsonQuoted(value));
  return *this;
}

JsonObject& JsonObject::AddNumber(std::string_view key, std::int64_t value) {
  AddRaw(key, std::to_string(value));
  return *this;
}

JsonObject& JsonObject::AddBool(std::string_view key, bool value) {
  AddRaw(key, value ? "true" : "false");
  return *this;
}

JsonObject& JsonObject::AddNumbers(std::string_view key, std::span<const std::int64_t> values) {
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ',';
    list += std::to_string(values[i]);
  }
  AddRaw(key, list + "]");
  return *this;
}

JsonObject& JsonObject::AddStrings(std::string_view key, std::span<const std::string> values) {
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ',';
    list += JsonQuoted(values[i]);
  }
  AddRaw(key, list + "]");
  return *this;
}

JsonObject& JsonObject::AddDecimal(std::string_view key, double value) {
  // JSON has no NaN or infinity; "%.6g" would write "nan" or "inf".
  if (!std::isfinite(value)) return AddNull(key);
  char text[32];
  // Keeps six significant digits: 1234567 becomes 1.23457e+06, while 0.5 stays 0.5.
  std::snprintf(text, sizeof text, "%.6g", value);
  AddRaw(key, text);
  return *this;
}

JsonObject& JsonObject::AddNull(std::string_view key) {
  AddRaw(key, "null");
  return *this;
}

// The nested text is copied in at this call; members added to value later do not show up here.
JsonObject& JsonObject::AddObject(std::string_view key, const JsonObject& value) {
  AddRaw(key, value.Text());
  return *this;
}

JsonObject& JsonObject::AddObjects(std::string_view key, const std::vector<JsonObject>& values) {
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ',';
    list += values[i].Text();
  }
  AddRaw(key, list + "]");
  return *this;
}

}  // namespace kesto::jobs
