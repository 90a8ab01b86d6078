// libavformat's read, write and seek callbacks over an os::FileHandle.
#include "video/avio_file.h"

#include <cerrno>
#include <cstdio>

#include "video/libav_complaints.h"
#include "video/libav_handles.h"

namespace kesto::video {
namespace {

// libavformat 61 made the write callback's buffer const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const std::uint8_t*;
#else
using AvioBytes = std::uint8_t*;
#endif

constexpr int AvioBufferBytes = 1 << 16;

// An I/O context's place in the file.
struct FilePlace {
  const os::FileHandle* File = nullptr;
  std::int64_t At = 0;
};

int WriteBytes(void* opaque, AvioBytes bytes, int size) {
  auto* place = static_cast<FilePlace*>(opaque);
  const int written = place->File->WriteAt(bytes, static_cast<std::size_t>(size), place->At);
  if (written < 0) return written;
  place->At += size;
  return size;
}

int ReadBytes(void* opaque, std::uint8_t* bytes, int size) {
  auto* place = static_cast<FilePlace*>(opaque);
  const std::int64_t n = place->File->ReadSomeAt(bytes, static_cast<std::size_t>(size), place->At);
  if (n < 0) return static_cast<int>(n);
  if (n == 0) return AVERROR_EOF;
  place->At += n;
  return static_cast<int>(n);
}

// As lseek would, on the context's own place; AVSEEK_SIZE asks the length.
std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
  auto* place = static_cast<FilePlace*>(opaque);
  const std::int64_t length = place->File->LengthOrError();
  if (length < 0) return length;
  if ((whence & AVSEEK_SIZE) != 0) return length;
  std::int64_t to = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = place->At + offset; break;
    case SEEK_END: to = length + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (to < 0) return AVERROR(EINVAL);
  place->At = to;
  return to;
}

// Opens the output for reading back, the only opening a muxer is let do.
int OpenReader(AVFormatContext* context, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  const auto* writing = static_cast<const FilePlace*>(context->pb->opaque);
  *pb = FileAvio(*writing->File, AvioUse::ReadBack).release();
  return *pb == nullptr ? AVERROR(ENOMEM) : 0;
}

int CloseReader(AVFormatContext*, AVIOContext* pb) {
  AvioFree{}(pb);
  return 0;
}

}  // namespace

void AvioFree::operator()(AVIOContext* context) const {
  if (context == nullptr) return;
  delete static_cast<FilePlace*>(context->opaque);
  av_freep(&context->buffer);  // libavformat may have swapped the one it was given
  avio_context_free(&context);
}

void OutputContextFree::operator()(AVFormatContext* context) const {
  // Custom I/O: libavformat leaves the pb to its maker.
  AvioFree{}(context->pb);
  context->pb = nullptr;
  avformat_free_context(context);
}

AvioPtr FileAvio(const os::FileHandle& file, AvioUse use) {
  auto place = std::make_unique<FilePlace>(FilePlace{&file, 0});
  std::unique_ptr<std::uint8_t, LibavMemoryFree> buffer(static_cast<std::uint8_t*>(av_malloc(AvioBufferBytes)));
  if (buffer == nullptr) return nullptr;
  AvioPtr context(use == AvioUse::Write
                      ? avio_alloc_context(buffer.get(), AvioBufferBytes, 1, place.get(), nullptr, WriteBytes, Seek)
                      : avio_alloc_context(buffer.get(), AvioBufferBytes, 0, place.get(), ReadBytes, nullptr, Seek));
  if (context == nullptr) return nullptr;
  // Both are the context's now.
  buffer.release();
  place.release();
  return context;
}

os::Result<OutputContextPtr> OpenOutput(const AVOutputFormat& format, const os::FileHandle& file) {
  AVFormatContext* made = nullptr;
  const int status = avformat_alloc_output_context2(&made, &format, nullptr, nullptr);
  if (status < 0) return LibavFailure(status);
  OutputContextPtr context(made);
  context->pb = FileAvio(file, AvioUse::Write).release();
  if (context->pb == nullptr) return LibavFailure(AVERROR(ENOMEM));
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->io_open = OpenReader;
  context->io_close2 = CloseReader;
  return context;
}

}  // namespace kesto::video
