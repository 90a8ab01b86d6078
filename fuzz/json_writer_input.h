// The layout the JSON writer target reads, and the writer its seeds are made
// with: members one after another, each a kind byte, a key and the kind's
// value. Texts are a length byte and that many bytes; numbers 8 bytes, low
// first; an object's member count is a byte, its members follow. Input that
// ends early gives empty texts and zeros, and ends the member list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::fuzz {

enum class JsonKind : std::uint8_t { String, Number, Bool, Numbers, Decimal, Null, Object, Objects, Count };

// Nesting deeper than this reads objects as nulls.
inline constexpr int JsonMaxDepth = 4;
// Numbers in a list, and objects in a list of objects, at most.
inline constexpr int JsonMaxListed = 8;

class JsonInputReader {
 public:
  JsonInputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  JsonKind Kind() { return static_cast<JsonKind>(Byte() % static_cast<std::uint8_t>(JsonKind::Count)); }
  std::string Text() {
    const std::size_t length = std::min<std::size_t>(Byte(), size_ - std::min(at_, size_));
    std::string text(reinterpret_cast<const char*>(data_) + std::min(at_, size_), length);
    at_ += length;
    return text;
  }
  std::uint64_t Bits() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return bits;
  }
  std::int64_t Int64() { return static_cast<std::int64_t>(Bits()); }
  double Double() {
    const std::uint64_t bits = Bits();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class JsonInputWriter {
 public:
  JsonInputWriter& Byte(std::uint8_t byte) {
    bytes_.push_back(byte);
    return *this;
  }
  JsonInputWriter& Member(JsonKind kind, std::string_view key) { return Byte(static_cast<std::uint8_t>(kind)).Text(key); }
  JsonInputWriter& Text(std::string_view text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  JsonInputWriter& Bits(std::uint64_t bits) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  JsonInputWriter& Int64(std::int64_t value) { return Bits(static_cast<std::uint64_t>(value)); }
  JsonInputWriter& Double(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Bits(bits);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kesto::fuzz
