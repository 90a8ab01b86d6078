// One JSON object on one line, as kesto-tag prints its answers and the
// saved view records how it was made; no Qt, so the window writes the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::jobs {

// The length of the well-formed UTF-8 character starting at text[at]
// (1 to 4), or 0 when the bytes there are no such character: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);


// text as a JSON string literal, quotes included. Quotes, backslashes and
// control characters are escaped; UTF-8 stays UTF-8, and each byte that is
// not part of a well-formed UTF-8 character becomes "\udcXX" (XX the byte),
// the form Python's os.fsdecode gives such a byte of a file name, so the
// object always parses and a path that is not UTF-8 still names its file
// (os.fsencode gives its bytes back).
std::string JsonQuoted(std::string_view text);

// Members are kept in the order they are added. Each kind of value has its
// own name so that a string literal never turns into a bool.
class JsonObject {
 public:
  JsonObject& AddString(std::string_view key, std::string_view value);
  JsonObject& AddNumber(std::string_view key, std::int64_t value);
  JsonObject& AddBool(std::string_view key, bool value);
  JsonObject& AddNumbers(std::string_view key, std::span<const std::int64_t> values);
  JsonObject& AddStrings(std::string_view key, std::span<const std::string> values);
  // A number with a fraction, as "%.6g" writes it; null for NaN and the
  // infinities, which JSON cannot write.
  JsonObject& AddDecimal(std::string_view key, double value);
  JsonObject& AddNull(std::string_view key);
  JsonObject& AddObject(std::string_view key, const JsonObject& value);
  JsonObject& AddObjects(std::string_view key, const std::vector<JsonObject>& values);

  // "{...}" without a line end.
  std::string Text() const { return "{" + members_ + "}"; }

 private:
  void AddRaw(std::string_view key, const std::string& value);

  std::string members_;
};

}  // namespace kesto::jobs
