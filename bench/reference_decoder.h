// The yardstick for the frame display: libjpeg decoding a picture from
// memory at the player's settings (full size, floating-point inverse DCT,
// block smoothing, RGB), and nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kesto::bench {

class ReferenceDecoder {
 public:
  ReferenceDecoder();
  ~ReferenceDecoder();
  ReferenceDecoder(const ReferenceDecoder&) = delete;
  ReferenceDecoder& operator=(const ReferenceDecoder&) = delete;

  // Decodes the whole picture row by row into one row buffer. False on a
  // fatal decoder error.
  bool Decode(const std::vector<std::uint8_t>& jpeg);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kesto::bench
