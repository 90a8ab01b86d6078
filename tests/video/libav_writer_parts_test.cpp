// The libav writer's own parts: the custom I/O over the output file, each
// context at its own place in it, and libav's complaints kept for the
// writer they concern.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "os/output_file.h"
#include "os/file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "video/avio_file.h"
#include "video/libav_complaints.h"
#include "video/libav_handles.h"

namespace kesto::video {
namespace {

using kesto::testing::TempFolder;

void Put(AVIOContext* context, const std::string& text) {
  avio_write(context, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

std::string ReadAll(AVIOContext* context) {
  std::string text;
  unsigned char buffer[4];
  for (int n; (n = avio_read(context, buffer, sizeof buffer)) > 0;) text.append(reinterpret_cast<char*>(buffer), n);
  return text;
}

// A muxer writes, seeks back to fill in sizes, asks the length and reads
// its output back (mp4's faststart), all through contexts over one file.
TEST(AvioFile, WritesAndReadsAtEachContextsOwnPlace) {
  TempFolder folder;
  const auto created = os::FileHandle::CreateNew(folder / "out", 0600);
  ASSERT_TRUE(created.Ok()) << created.Error();
  const os::FileHandle& file = *created;
  const AvioPtr writer = FileAvio(file, AvioUse::Write);
  ASSERT_NE(writer, nullptr);
  // Flushed before each seek, so that the seek reaches the file.
  Put(writer.get(), "abcdef");
  avio_flush(writer.get());
  EXPECT_EQ(avio_seek(writer.get(), 2, SEEK_SET), 2);
  Put(writer.get(), "XY");
  avio_flush(writer.get());
  EXPECT_EQ(avio_size(writer.get()), 6);
  EXPECT_EQ(avio_seek(writer.get(), 5, SEEK_SET), 5);
  Put(writer.get(), "Z!");
  avio_flush(writer.get());
  EXPECT_EQ(writer->error, 0);
  EXPECT_EQ(kesto::testing::ReadText(folder / "out"), "abXYeZ!");

  // The reader starts at the start, whatever the writer's place.
  const AvioPtr reader = FileAvio(file, AvioUse::ReadBack);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader.get()), "abXYeZ!");
  EXPECT_TRUE(avio_feof(reader.get()));
  EXPECT_EQ(avio_seek(reader.get(), 3, SEEK_SET), 3);
  EXPECT_EQ(ReadAll(reader.get()), "YeZ!");
  // The writer goes on where it was.
  Put(writer.get(), "?");
  avio_flush(writer.get());
  EXPECT_EQ(kesto::testing::ReadText(folder / "out"), "abXYeZ!?");
}

// What the file refuses reaches libav as the system's error, which becomes
// the failure's words.
TEST(AvioFile, AFileThatRefusesWritingFailsWithTheSystemsError) {
  TempFolder folder;
  ASSERT_TRUE(os::WriteNewOutput(folder / "in", std::vector<std::uint8_t>{'x'}).Ok());
  const os::FileHandle readOnly = os::FileHandle::OpenRegularReadOnly(folder / "in");
  ASSERT_TRUE(readOnly.IsOpen());
  const AvioPtr writer = FileAvio(readOnly, AvioUse::Write);
  ASSERT_NE(writer, nullptr);
  Put(writer.get(), "abc");
  avio_flush(writer.get());
  EXPECT_EQ(writer->error, AVERROR(EBADF));
  EXPECT_EQ(kesto::testing::ReadText(folder / "in"), "x");

  const os::FileHandle closed;
  const AvioPtr lost = FileAvio(closed, AvioUse::ReadBack);
  unsigned char byte = 0;
  EXPECT_EQ(avio_read(lost.get(), &byte, 1), AVERROR(EBADF));
}

// Logs an error-level complaint as a muxer does, and a warning, which is
// no complaint.
void Complain(void* object, const char* text) {
  av_log(object, AV_LOG_WARNING, "only a warning\n");
  av_log(object, AV_LOG_ERROR, "%s\n", text);
  av_log(object, AV_LOG_WARNING, "another warning\n");
}

TEST(LibavComplaints, EachWriterKeepsItsOwnOnItsThread) {
  Complaints first, second;
  std::string firstFailure, secondFailure;
  {
    // Two writer calls at once, on two threads: each complains while the
    // other is at work.
    const ComplaintsOnThisThread routed(first);
    std::latch secondAtWork(1), firstComplained(1);
    std::thread other([&] {
      const ComplaintsOnThisThread routed(second);
      secondAtWork.count_down();
      firstComplained.wait();
      Complain(nullptr, "second went wrong");
      secondFailure = LibavFailure(AVERROR_INVALIDDATA).Text;
    });
    secondAtWork.wait();
    Complain(nullptr, "first went wrong");
    firstComplained.count_down();
    other.join();
    firstFailure = LibavFailure(AVERROR_INVALIDDATA).Text;
  }
  EXPECT_EQ(firstFailure, "first went wrong (Invalid data found when processing input)");
  EXPECT_EQ(secondFailure, "second went wrong (Invalid data found when processing input)");

  // A complaint is told once, and one left by another writer is not this one's.
  {
    const ComplaintsOnThisThread routed(second);
    Complain(nullptr, "second again");
  }
  const ComplaintsOnThisThread routed(first);
  EXPECT_EQ(LibavFailure(AVERROR_INVALIDDATA).Text, "Invalid data found when processing input");
  EXPECT_EQ(second.Take(), "second again");
}

TEST(LibavComplaints, ACodecsOwnThreadsComplainToItsWriterWithoutTheLogPrefix) {
  const AVCodec* mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  ASSERT_NE(mjpeg, nullptr);
  const CodecContextPtr codec(avcodec_alloc_context3(mjpeg));
  ASSERT_NE(codec, nullptr);
  Complaints writer;
  { const ComplaintsOnThisThread installed(writer); }  // as the writer's first call does
  SendComplaintsOf(*codec, writer);
  // Logged as "[mjpeg @ 0x...] worker went wrong".
  std::thread([&] { Complain(codec.get(), "worker went wrong"); }).join();
  EXPECT_EQ(writer.Take(), "worker went wrong");
  // Anything else on a thread no writer works on is nobody's.
  std::thread([] { Complain(nullptr, "nobody's"); }).join();
  EXPECT_EQ(writer.Take(), "");
}

}  // namespace
}  // namespace kesto::video
