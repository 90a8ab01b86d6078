// The output file as libavformat sees it: custom I/O over the os/ file the
// writer is handed, written, sought and, for mp4's faststart, read back.
// Each I/O context keeps its own place in the file, so the reader faststart
// opens leaves the writer's where it was.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

#include "os/file.h"
#include "os/result.h"

namespace kesto::video {

// Frees an I/O context made here with its buffer and its place in the file.
struct AvioFree {
  void operator()(AVIOContext* context) const;
};
using AvioPtr = std::unique_ptr<AVIOContext, AvioFree>;

// An output context with the I/O context made here as its pb, freed
// together.
struct OutputContextFree {
  void operator()(AVFormatContext* context) const;
};
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextFree>;

enum class AvioUse { Write, ReadBack };

// An I/O context over file from its start: writing, or reading what is
// there. Null when memory runs out. file must outlive it.
AvioPtr FileAvio(const os::FileHandle& file, AvioUse use);

// An output context of format writing into file, which must outlive it.
// Asked to open its output by name, as mp4's faststart does to read it
// back, it gets a reader of file; it may open nothing for writing (EPERM).
// Fails in the library's words.
os::Result<OutputContextPtr> OpenOutput(const AVOutputFormat& format, const os::FileHandle& file);

}  // namespace kesto::video
