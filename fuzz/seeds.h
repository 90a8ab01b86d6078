// Seed inputs for the fuzz targets, built with the recording writer and the
// fixture library: good recordings and rings, the broken slots and index
// values the player must survive, and real JPEG pictures of every kind a
// slot may hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesto::fuzz {

struct Seed {
  std::string Name;
  std::vector<std::uint8_t> Bytes;
};

// Inputs in the layout of fuzz_input.h.
std::vector<Seed> RecordingSeeds();
// Whole ".tag" files.
std::vector<Seed> TagFileSeeds();
// JPEG files of at most 65535 bytes, what one slot can hold.
std::vector<Seed> JpegSeeds();
// Time texts: the three forms, impossible dates and times, near misses.
std::vector<Seed> TimeTextSeeds();
// JSON writer inputs (json_writer_input.h): every kind of member, texts
// with escapes, good and broken UTF-8, extreme numbers, nesting.
std::vector<Seed> JsonWriterSeeds();

// Clip timing inputs (export_seeds.cpp): crowded seconds, steps of years,
// stamps swinging across their range, constant rates.
std::vector<Seed> ClipTimingSeeds();
// First pictures: too small, too large, tiny files claiming huge sizes.
std::vector<Seed> JpegSizeSeeds();

}  // namespace kesto::fuzz
