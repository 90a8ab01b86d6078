// The fuzz bodies of the texts kesto-tag reads and writes: the time parser
// and the JSON writer, each checked against a reference written here from
// the rules, not from the code under test.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz/fuzz_bodies.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_writer_input.h"
#include "recording/stamp_time.h"
#include "tools/json_object.h"

namespace kesto::fuzz {
namespace {

// The time reference: the text matches one of the ways of writing a time
// (the date as YYYYMMDD, YYYY-MM-DD or YYYY/MM/DD; nothing, a space or T
// between; the time as hhmmss or hh:mm:ss), then the Gregorian calendar by
// hand. The fourteen digits, in order, are the time.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> DigitsOfAForm(std::string_view text) {
  for (const char* date : {"DDDDDDDD", "DDDD-DD-DD", "DDDD/DD/DD"}) {
    for (const char* between : {"", " ", "T"}) {
      for (const char* time : {"DDDDDD", "DD:DD:DD"}) {
        const std::string form = std::string(date) + between + time;
        if (form.size() != text.size()) continue;
        std::string digits;
        bool matches = true;
        for (std::size_t i = 0; i < form.size() && matches; ++i) {
          if (form[i] == 'D') {
            matches = IsDigit(text[i]);
            digits += text[i];
          } else {
            matches = text[i] == form[i];
          }
        }
        if (matches) return digits;
      }
    }
  }
  return std::nullopt;
}

int Number(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool RealTime(const std::string& digits) {
  const int year = Number(digits, 0, 4), month = Number(digits, 4, 2), day = Number(digits, 6, 2);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (day > MonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  return Number(digits, 8, 2) < 24 && Number(digits, 10, 2) < 60 && Number(digits, 12, 2) < 60;
}

// The JSON reference: text as the writer must give it back, each byte that
// is not part of a well-formed UTF-8 character (Unicode's table 3-7)
// escaped. The writer escapes byte XX as the lone surrogate U+DCXX, which
// the strict parser refuses; the check reads it as U+10FFXX instead (see
// LoneSurrogatesAsPrivateUse), so here such a byte becomes that character.
std::string Utf8Escaped(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    bool whole = length > 0 && at + length <= text.size();
    if (whole && length > 1) whole = byte(at + 1) >= low && byte(at + 1) <= high;
    for (std::size_t i = 2; whole && i < length; ++i) whole = byte(at + i) >= 0x80 && byte(at + i) <= 0xBF;
    if (whole) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      // U+10FFXX in UTF-8.
      out += "\xF4\x8F";
      out += static_cast<char>(0xBC | lead >> 6);
      out += static_cast<char>(0x80 | (lead & 0x3F));
      ++at;
    }
  }
  return out;
}

// The writer's JSON with each "\udcXX" escape, a lone surrogate, turned
// into the pair for U+10FFXX, which the strict parser takes.
std::string LoneSurrogatesAsPrivateUse(const std::string& json) {
  std::string out;
  for (std::size_t at = 0; at < json.size(); ++at) {
    if (json[at] != '\\') {
      out += json[at];
    } else if (json.compare(at, 4, "\\udc") == 0 && at + 6 <= json.size()) {
      out += "\\udbff\\udf" + json.substr(at + 4, 2);
      at += 5;
    } else {
      out += json.substr(at, 2);  // any other escape, a backslash's too
      ++at;
    }
  }
  return out;
}

using Json = nlohmann::ordered_json;

// Adds the members the input describes to object, and what each must read
// back as to expected. Keys start with their place, so none repeats.
void AddMembers(JsonInputReader& in, int depth, int count, tag::JsonObject& object, Json& expected) {
  for (int member = 0; member < count && !in.Empty(); ++member) {
    const JsonKind kind = in.Kind();
    const std::string key = std::to_string(member) + ":" + in.Text();
    const std::string keyBack = Utf8Escaped(key);
    switch (kind) {
      case JsonKind::String: {
        const std::string value = in.Text();
        object.AddString(key, value);
        expected[keyBack] = Utf8Escaped(value);
        break;
      }
      case JsonKind::Number: {
        const std::int64_t value = in.Int64();
        object.AddNumber(key, value);
        expected[keyBack] = value;
        break;
      }
      case JsonKind::Bool: {
        const bool value = (in.Byte() & 1) != 0;
        object.AddBool(key, value);
        expected[keyBack] = value;
        break;
      }
      case JsonKind::Numbers: {
        std::vector<std::int64_t> values(in.Byte() % (JsonMaxListed + 1));
        for (auto& value : values) value = in.Int64();
        object.AddNumbers(key, values);
        expected[keyBack] = values;
        break;
      }
      case JsonKind::Decimal: {
        const double value = in.Double();
        object.AddDecimal(key, value);
        if (std::isfinite(value)) {
          char shown[32];
          std::snprintf(shown, sizeof shown, "%.6g", value);
          expected[keyBack] = std::strtod(shown, nullptr);
        } else {
          expected[keyBack] = nullptr;
        }
        break;
      }
      case JsonKind::Object:
      case JsonKind::Objects: {
        if (depth >= JsonMaxDepth) {
          object.AddNull(key);
          expected[keyBack] = nullptr;
          break;
        }
        const int objects = kind == JsonKind::Object ? 1 : in.Byte() % (JsonMaxListed + 1);
        std::vector<tag::JsonObject> inner(static_cast<std::size_t>(objects));
        Json innerExpected = Json::array();
        for (tag::JsonObject& one : inner) {
          Json oneExpected = Json::object();
          AddMembers(in, depth + 1, in.Byte() % 8, one, oneExpected);
          innerExpected.push_back(oneExpected);
        }
        if (kind == JsonKind::Object) {
          object.AddObject(key, inner.front());
          expected[keyBack] = innerExpected.front();
        } else {
          object.AddObjects(key, inner);
          expected[keyBack] = innerExpected;
        }
        break;
      }
      case JsonKind::Null:
      case JsonKind::Count:
        object.AddNull(key);
        expected[keyBack] = nullptr;
        break;
    }
  }
}

}  // namespace

void RunTimeText(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = recording::ParseTimeText(text);
  const auto digits = DigitsOfAForm(text);
  FUZZ_CHECK(parsed.has_value() == (digits && RealTime(*digits)));
  // A time of day alone, as the go-to-time box also takes it, is never a
  // date and time too, lies within the day and reads back the same.
  if (const auto time = recording::ParseTimeOfDayText(text)) {
    FUZZ_CHECK(!parsed);
    const long long start = time->Start.count();
    FUZZ_CHECK(start >= 0 && start + time->Length.count() <= 86400);
    char back[64];
    std::snprintf(back, sizeof back, "%02lld:%02lld:%02lld", start / 3600, start / 60 % 60, start % 60);
    if (time->Length.count() != 1) back[5] = '\0';  // the minute alone
    FUZZ_CHECK(recording::ParseTimeOfDayText(back) == time);
  }
  if (!parsed) return;
  // Written back, the moment is the digits read, and reads back the same in
  // every form.
  std::string written = recording::IsoTimeText(*parsed);
  std::erase_if(written, [](char c) { return !IsDigit(c); });
  FUZZ_CHECK(written == *digits);
  const std::string shown = recording::TimeText(*parsed);
  FUZZ_CHECK(recording::ParseTimeText(shown) == parsed);
  FUZZ_CHECK(recording::ParseTimeText(*digits) == parsed);
  std::string slashed = shown;
  slashed[4] = slashed[7] = '/';
  FUZZ_CHECK(recording::ParseTimeText(slashed) == parsed);
}

void RunJsonWriter(const std::uint8_t* data, std::size_t size) {
  JsonInputReader in(data, size);
  tag::JsonObject object;
  Json expected = Json::object();
  AddMembers(in, 0, 1 << 30, object, expected);
  const std::string text = object.Text();
  // Strict: the parser refuses invalid UTF-8, raw control characters, lone
  // surrogates other than the writer's own escapes, and anything but one
  // value.
  const Json parsed = Json::parse(LoneSurrogatesAsPrivateUse(text), nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded());
  FUZZ_CHECK(parsed == expected);
  FUZZ_CHECK(text.find('\n') == std::string::npos);
}

}  // namespace kesto::fuzz
