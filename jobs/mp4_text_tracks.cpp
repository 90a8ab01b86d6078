#include "jobs/mp4_text_tracks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace kesto::jobs {
namespace {

using platform::Failure;
using platform::Status;

struct Box {
  std::int64_t Body = 0;  // where its contents start
  std::int64_t End = 0;
  char Type[5] = {};
};

Status ReadAt(int fd, std::int64_t at, std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, bytes + done, count - done, static_cast<off_t>(at) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{std::strerror(errno)};
    if (n == 0) return Failure{"the file ends inside a box"};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Calls each box in [from, to) in turn until one clears its goOn.
Status ForEachBox(int fd, std::int64_t from, std::int64_t to, const std::function<Status(const Box&, bool&)>& each) {
  for (std::int64_t at = from; at + 8 <= to;) {
    std::uint8_t head[16];
    if (Status read = ReadAt(fd, at, head, 8); !read.Ok()) return read;
    Box box;
    std::memcpy(box.Type, head + 4, 4);
    std::uint64_t size = BigEndian(head, 4);
    box.Body = at + 8;
    if (size == 1) {  // a 64-bit size follows the type
      if (Status read = ReadAt(fd, at + 8, head + 8, 8); !read.Ok()) return read;
      size = BigEndian(head + 8, 8);
      box.Body = at + 16;
    } else if (size == 0) {  // to the end of its parent
      size = static_cast<std::uint64_t>(to - at);
    }
    if (size < static_cast<std::uint64_t>(box.Body - at) || size > static_cast<std::uint64_t>(to - at)) {
      return Failure{std::string("box \"") + box.Type + "\" runs past its parent"};
    }
    box.End = at + static_cast<std::int64_t>(size);
    bool goOn = true;
    if (Status done = each(box, goOn); !done.Ok()) return done;
    if (!goOn) break;
    at = box.End;
  }
  return {};
}

// Whether a track's handler is one of text (mov_text's "sbtl" in mp4,
// "text" in QuickTime files, "subt" for other subtitles).
Status IsTextTrack(int fd, const Box& track, bool& text) {
  text = false;
  return ForEachBox(fd, track.Body, track.End, [&](const Box& box, bool& goOn) -> Status {
    if (std::strcmp(box.Type, "mdia") != 0) return {};
    goOn = false;
    return ForEachBox(fd, box.Body, box.End, [&](const Box& inner, bool& more) -> Status {
      if (std::strcmp(inner.Type, "hdlr") != 0) return {};
      more = false;
      // Version and flags, a reserved word, then the handler's type.
      std::uint8_t handler[4];
      if (inner.End - inner.Body < 12) return Failure{"a handler box too short"};
      if (Status read = ReadAt(fd, inner.Body + 8, handler, 4); !read.Ok()) return read;
      for (const char* kind : {"sbtl", "text", "subt"}) text = text || std::memcmp(handler, kind, 4) == 0;
      return {};
    });
  });
}

// Clears the lowest flag (enabled) of the track's header, in place.
Status DisableTrack(int fd, const Box& track) {
  return ForEachBox(fd, track.Body, track.End, [&](const Box& box, bool& goOn) -> Status {
    if (std::strcmp(box.Type, "tkhd") != 0) return {};
    goOn = false;
    if (box.End - box.Body < 4) return Failure{"a track header too short"};
    // Version, then three bytes of flags, the lowest last.
    std::uint8_t flags = 0;
    const std::int64_t at = box.Body + 3;
    if (Status read = ReadAt(fd, at, &flags, 1); !read.Ok()) return read;
    flags &= static_cast<std::uint8_t>(~0x01);
    ssize_t n;
    do {
      n = ::pwrite(fd, &flags, 1, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    if (n != 1) return Failure{n < 0 ? std::strerror(errno) : "nothing written"};
    return {};
  });
}

}  // namespace

Status DisableMp4TextTracks(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failure{std::strerror(errno)};
  return ForEachBox(fd, 0, static_cast<std::int64_t>(st.st_size), [&](const Box& box, bool& goOn) -> Status {
    if (std::strcmp(box.Type, "moov") != 0) return {};
    goOn = false;
    return ForEachBox(fd, box.Body, box.End, [&](const Box& track, bool&) -> Status {
      if (std::strcmp(track.Type, "trak") != 0) return {};
      bool text = false;
      if (Status found = IsTextTrack(fd, track, text); !found.Ok() || !text) return found;
      return DisableTrack(fd, track);
    });
  });
}

}  // namespace kesto::jobs
