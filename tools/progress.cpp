/*
 * Redraws one status line in place: each drawing starts with a carriage return and overwrites the
 * one before. Update limits how often that happens and keeps the line's length in width_, which
 * the next drawing and Finish need to blank out old text. Nothing is written when shown_ is false.
 */
#include "tools/progress.h"

#include <cstdio>

#include "os/descriptor_io.h"
#include "recording/stamp_time.h"

namespace kesto::tag {

bool ErrorIsTerminal() { return os::StandardErrorIsTerminal(); }

Progress::Progress(std::ostream& out, bool shown, std::string what, std::string unit)
    : out_(out), shown_(shown), what_(std::move(what)), unit_(std::move(unit)), start_(Clock::now()), next_(start_) {}

Progress::~Progress() { Finish(); }

void Progress::Update(std::int64_t done, std::int64_t total) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // At done == total the line is drawn however soon it comes, so the full count is shown.
  if (now < next_ && done < total) return;
  next_ = now + std::chrono::milliseconds(100);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::string line = what_ + " " + std::to_string(done) + "/" + std::to_string(total) + " " + unit_;
  if (total > 0) {
    const int width = 24;
    // Whole cells only: 50 of 200 gives 24 * 50 / 200 = 6 '#' and 18 dots.
    const auto filled = static_cast<int>(width * done / total);
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(width - filled), '.') + "]";
  }
  if (rate > 0) {
    char text[32];
    std::snprintf(text, sizeof text, " %.0f ", rate);
    line += text + unit_ + "/s";
    const auto left = static_cast<std::int64_t>(static_cast<double>(total - done) / rate + 0.5);
    line += ", " + recording::DurationText(left) + " left";
  }
  // The length before padding: a 57-character line after one of 60 gets three spaces to cover the
  // old tail, and 57 is kept.
  const std::size_t width = line.size();
  if (line.size() < width_) line.resize(width_, ' ');
  width_ = width;
  out_ << '\r' << line << std::flush;
}

void Progress::Finish() {
  if (!shown_ || width_ == 0) return;
  out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  width_ = 0;
}

}  // namespace kesto::tag
