// The size of an exported video's pictures: taken from the first frame
// that decodes, never from one too small to see or, when re-encoded, larger
// than any the recorder makes; and where a picture of another size goes in
// it. Shared by the export job and the video writer module.
#pragma once

#include "os/result.h"
#include "recording/jpeg_header.h"

namespace kesto::video {

using recording::PictureSize;

// A picture with a side below this cannot start a video.
inline constexpr int SmallestVideoSide = 16;
// The recorder's frames are far smaller; a larger first picture is fitted
// into this when re-encoded, and a copied one cannot start the video.
inline constexpr int LargestVideoSide = 4096;

// The video's size for its first picture, or why that picture cannot start
// it. reencoded: fitted into LargestVideoSide keeping its aspect, both sides
// even (4:2:0); otherwise (copied) the picture's own size.
os::Result<PictureSize> VideoSizeFor(PictureSize first, bool reencoded);

struct Placement {
  int X = 0, Y = 0;
  int Width = 0, Height = 0;
};

// Where a picture goes in a video: the whole video for one of the same
// aspect, else as large as fits keeping its aspect, centred. Offsets and
// sides even, so that the 4:2:0 chroma lines up; sides at least 2.
Placement FitInto(PictureSize picture, PictureSize video);

}  // namespace kesto::video
