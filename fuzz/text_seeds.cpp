// Seeds of the time text and JSON writer targets.
#include <limits>
#include <string>

#include "fuzz/json_writer_input.h"
#include "fuzz/seeds.h"

namespace kesto::fuzz {
namespace {

// Copies the text's bytes without a terminator; a const char* argument ends at its first NUL.
Seed TextSeed(const std::string& name, std::string_view text) { return {name, {text.begin(), text.end()}}; }

}  // namespace

// The seeds carry no expected verdict: RunTimeText works that out itself, so good and bad texts
// can stand side by side.
std::vector<Seed> TimeTextSeeds() {
  const std::pair<const char*, const char*> texts[] = {
      {"dashes", "2024-12-31 23:59:50"},
      {"time-of-day", "14:30:05"},
      {"minute-of-day", "9:05"},
      {"hour-24-alone", "24:00"},
      {"slashes", "2024/12/31 23:59:50"},
      {"iso", "2024-12-31T23:59:50"},
      {"leap-day", "2024-02-29 12:00:00"},
      {"no-leap-day", "2023-02-29 12:00:00"},
      {"century-no-leap", "1900-02-29 00:00:00"},
      {"four-centuries-leap", "2000-02-29 00:00:00"},
      {"april-31", "2024-04-31 00:00:00"},
      {"month-13", "2024-13-01 00:00:00"},
      {"month-0", "2024-00-10 00:00:00"},
      {"day-0", "2024-01-00 00:00:00"},
      {"hour-24", "2024-01-01 24:00:00"},
      {"second-60", "2024-01-01 23:59:60"},
      {"year-0", "0000-01-01T00:00:00"},
      {"year-9999", "9999-12-31 23:59:59"},
      {"mixed-marks", "2024-12/31 23:59:50"},
      {"short", "2024-12-31 23:59:5"},
      {"long", "2024-12-31 23:59:500"},
      {"sign", "+024-12-31 23:59:50"},
      {"space-for-digit", "2024-12-31 23: 9:50"},
      {"lower-t", "2024-12-31t23:59:50"},
      {"empty", ""},
  };
  std::vector<Seed> seeds;
  for (const auto& [name, text] : texts) seeds.push_back(TextSeed(name, text));
  // Listed byte by byte because a C string would stop at the NUL. At 19 bytes it has the dashed
  // form's length, so it is refused at the digit check, not for its size.
  seeds.push_back({"nul-inside", {'2', '0', '2', '4', '-', '1', '2', '-', '3', '1', ' ', '\0', '3', ':', '5', '9',
                                  ':', '5', '0'}});
  // The last digit is U+FF10, three bytes in UTF-8, which makes the text 21 bytes, longer than any
  // accepted form.
  seeds.push_back(TextSeed("fullwidth-digit", "2024-12-31 23:59:5\xEF\xBC\x90"));
  return seeds;
}

// Each chain must write exactly what AddMembers reads for that kind, in the same order, or every
// later member is read out of step.
std::vector<Seed> JsonWriterSeeds() {
  std::vector<Seed> seeds;
  // Copies the writer's bytes at the call, so it comes after the last member.
  const auto add = [&](const std::string& name, const JsonInputWriter& writer) { seeds.push_back({name, writer.Bytes()}); };

  JsonInputWriter plain;
  plain.Member(JsonKind::String, "path").Text("/media/card/index.cfg");
  plain.Member(JsonKind::Number, "frames").Int64(2042);
  plain.Member(JsonKind::Bool, "interrupted").Byte(1);
  // A null has no value bytes; the next byte is already the next member's kind.
  plain.Member(JsonKind::Null, "fps");
  plain.Member(JsonKind::Decimal, "duration_seconds").Double(61.5);
  // The count byte comes first, then that many numbers.
  plain.Member(JsonKind::Numbers, "breaks").Byte(3).Int64(7).Int64(-1).Int64(120);
  add("plain", plain);

  JsonInputWriter escapes;
  escapes.Member(JsonKind::String, "quote\"back\\slash").Text("tab\tnew\nline\rcr\bbs\fff");
  // The explicit length 9 keeps the NUL and what follows it in the key.
  escapes.Member(JsonKind::String, std::string("nul\0bell\x07", 9)).Text("\x1b[31mred\x7f");
  add("escapes", escapes);

  JsonInputWriter utf8;
  utf8.Member(JsonKind::String, "caf\xC3\xA9").Text("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\xA5");
  // From here on the values are malformed, and each bad byte is escaped by itself: 0x80 is
  // expected back as U+10FF80, between an untouched a and z.
  utf8.Member(JsonKind::String, "lone continuation").Text("a\x80z");
  utf8.Member(JsonKind::String, "overlong slash").Text("\xC0\xAF");
  utf8.Member(JsonKind::String, "surrogate").Text("\xED\xA0\x80");
  utf8.Member(JsonKind::String, "beyond U+10FFFF").Text("\xF4\x90\x80\x80");
  utf8.Member(JsonKind::String, "cut short").Text("\xE4\xB8");
  utf8.Member(JsonKind::String, "latin-1").Text("\xE9t\xE9");
  add("utf8", utf8);

  JsonInputWriter numbers;
  numbers.Member(JsonKind::Number, "min").Int64(std::numeric_limits<std::int64_t>::min());
  numbers.Member(JsonKind::Number, "max").Int64(std::numeric_limits<std::int64_t>::max());
  // JSON has no NaN or infinity, so both are expected back as null.
  numbers.Member(JsonKind::Decimal, "nan").Double(std::numeric_limits<double>::quiet_NaN());
  numbers.Member(JsonKind::Decimal, "inf").Double(-std::numeric_limits<double>::infinity());
  numbers.Member(JsonKind::Decimal, "huge").Double(1e300);
  numbers.Member(JsonKind::Decimal, "tiny").Double(4.9e-324);
  numbers.Member(JsonKind::Decimal, "minus zero").Double(-0.0);
  // Decimals are compared at six significant digits: 29.97002997... must read back as 29.97.
  numbers.Member(JsonKind::Decimal, "rate").Double(30000.0 / 1001.0);
  add("numbers", numbers);

  JsonInputWriter nested;
  // The byte after an object's key is its member count, so the next two members belong inside
  // "first".
  nested.Member(JsonKind::Object, "first").Byte(2);
  nested.Member(JsonKind::Number, "frame").Int64(0);
  nested.Member(JsonKind::String, "stamp").Text("2024-12-31T23:59:50");
  nested.Member(JsonKind::Objects, "problems").Byte(2);
  // Objects in a list have no kind or key of their own; each starts with its member count, here 1.
  nested.Byte(1).Member(JsonKind::Object, "deeper").Byte(1).Member(JsonKind::Object, "deepest").Byte(1);
  nested.Member(JsonKind::Object, "too deep").Byte(0);
  // The second object of "problems", with no members.
  nested.Byte(0);
  nested.Member(JsonKind::Objects, "none").Byte(0);
  add("nested", nested);
  return seeds;
}

}  // namespace kesto::fuzz
