// Stamps for the recordings the command tests write, and what ffprobe says
// of the videos kesto-tag exports from them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_output.h"
#include "writer/recording_writer.h"

namespace kesto::tag::testing {

using kesto::testing::ShellOutput;
using writer::SlotStamp;

// A slot's stamp for a time.
inline SlotStamp StampAt(std::chrono::sys_seconds when) {
  using namespace std::chrono;
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  return {static_cast<std::uint8_t>(static_cast<int>(date.year()) - 2000),
          static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
          static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
          static_cast<std::uint8_t>(time.hours().count()), static_cast<std::uint8_t>(time.minutes().count()),
          static_cast<std::uint8_t>(time.seconds().count())};
}

// "key=value" lines of ffprobe about the first video stream and the file.
inline std::map<std::string, std::string> Probe(const std::string& video) {
  const std::string text =
      ShellOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
          "stream=codec_name,width,height,avg_frame_rate,nb_read_packets:format=duration:format_tags "
          "-of default=noprint_wrappers=1 '" + video + "'");
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

// ffprobe's one value per line for a stream's packets ("v:0", "s:0").
inline std::vector<double> PacketTimes(const std::string& video, const std::string& stream) {
  std::istringstream lines(ShellOutput("ffprobe -v error -select_streams " + stream +
                                       " -show_entries packet=pts_time -of csv=p=0 '" + video + "'"));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) times.push_back(std::stod(line));
  }
  return times;
}

}  // namespace kesto::tag::testing
