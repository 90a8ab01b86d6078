// What each fuzz target does with one input. The libFuzzer entry points are
// thin wrappers around these, and the robustness tests replay the seeds and
// every kept crash input through the same functions in an ordinary build.
//
// Besides surviving the input, each body checks what must hold for any
// input and aborts when it does not, so a wrong answer counts as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesto::fuzz {

// Frames read per recording: the oldest and the newest this many.
inline constexpr std::int32_t FramesAtEachEnd = 64;

// An index and data files (fuzz_input.h) opened as a recording; its first and
// last frames located, their headers read and their pictures extracted.
void RunRecording(const std::uint8_t* data, std::size_t size);

// The input as a single ".tag" file in a folder without an index.
void RunTagFile(const std::uint8_t* data, std::size_t size);

// Pictures claiming more pixels than this are loaded but not drawn: under
// the sanitizers one such draw takes seconds, and the search would spend
// its time there. The robustness and JPEG tests draw the largest pictures a
// slot can claim (8192 x 8192 and the decoder's memory cap).
inline constexpr long FuzzMaxDrawnPixels = 1L << 20;

// The input as a JPEG picture, loaded and drawn at 352 x 288, 640 x 480 and
// its own size.
void RunJpeg(const std::uint8_t* data, std::size_t size);

// The input as a time text, as --from, --to and find take it and the
// window's go-to-time box hands it over: read by ParseTimeText, the answer
// checked against the calendar and written back.
void RunTimeText(const std::uint8_t* data, std::size_t size);

// Members decoded from the input (json_writer_input.h) added to kesto-tag's
// JSON object, nested objects included; the text must parse as strict JSON
// (valid UTF-8 throughout) and give back every member, in order.
void RunJsonWriter(const std::uint8_t* data, std::size_t size);

// Frames with stamps, a gap and a rate decoded from the input placed by
// ClipTiming, and a stamp drawn into a picture of the input's size; every
// frame's time exact and rising, within the longest clip, and the drawing
// inside the picture.
void RunClipTiming(const std::uint8_t* data, std::size_t size);

// The input as the JPEG of a first frame: the picture size read from its
// header, the video size it sets, copied and re-encoded, and where a
// picture of its size goes in that video.
void RunJpegSize(const std::uint8_t* data, std::size_t size);

}  // namespace kesto::fuzz
