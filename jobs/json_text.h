// JSON written by the jobs into files of their own (acquire's record): a
// small tree of values laid out two spaces a level, as people read it. The
// core takes no JSON library, which the Windows build would have to carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto::jobs {

class JsonValue {
 public:
  static JsonValue String(std::string_view text);
  static JsonValue Number(std::int64_t value);
  static JsonValue Bool(bool value);
  static JsonValue Null() { return JsonValue(Kind::Scalar, "null"); }
  static JsonValue Object() { return JsonValue(Kind::Object, {}); }
  static JsonValue Array() { return JsonValue(Kind::Array, {}); }

  // Members are kept in the order they are set; items in the order added.
  JsonValue& Set(std::string_view key, JsonValue value);
  JsonValue& Add(JsonValue value);

  // The value laid out, members and items on lines of their own, without a
  // final line end. Strings are quoted as kesto-tag's answers quote them
  // (JsonQuoted): a stray byte of text that is not UTF-8 as "\udcXX", so a
  // file's name still names it.
  std::string Text(int indent = 0) const;
  // The same on one line, without spaces, as kesto-tag prints its answers.
  std::string Line() const;

 private:
  enum class Kind { Scalar, Object, Array };
  JsonValue(Kind kind, std::string scalar) : kind_(kind), scalar_(std::move(scalar)) {}

  Kind kind_;
  std::string scalar_;  // a scalar's JSON text
  std::vector<std::pair<std::string, JsonValue>> members_;  // keys unquoted; items with no key
};

}  // namespace kesto::jobs
