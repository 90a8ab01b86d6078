#include "bench/zoom_bench.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/reference_decoder.h"
#include "writer/recording_writer.h"

namespace kesto::bench {
namespace {

// The offscreen platform warns at every raise() of ShowPicture; the
// warnings would bury the benchmark's progress.
void DropMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

ZoomCost MeasureZoom(BenchWindow& window, const std::string& folder, const std::vector<JpegBytes>& pictures,
                     int repetitions) {
  // The zoom window reads the temporary picture's file; each picture gets
  // its own, written before the timing.
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    paths.push_back(folder + "zoom-" + std::to_string(i) + ".jpg");
    if (!writer::WriteFile(paths.back(), pictures[i])) throw std::runtime_error(paths.back() + ": cannot write");
  }
  ui::TForm3& zoom = window.Zoom();
  const QtMessageHandler former = qInstallMessageHandler(DropMessages);
  ReferenceDecoder reference;
  std::vector<double> ours;
  std::vector<double> theirs;
  const auto count = static_cast<double>(pictures.size());
  for (int rep = 0; rep < repetitions; ++rep) {
    double oursSpent = 0;
    double theirsSpent = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      double start = ThreadCpuSeconds();
      zoom.ShowPicture(paths[i]);
      QCoreApplication::processEvents();  // the paint the new picture asked for
      oursSpent += ThreadCpuSeconds() - start;
      start = ThreadCpuSeconds();
      if (!reference.Decode(pictures[i])) throw std::runtime_error("the reference decoder failed");
      theirsSpent += ThreadCpuSeconds() - start;
    }
    ours.push_back(oursSpent / count);
    theirs.push_back(theirsSpent / count);
  }
  zoom.close();
  qInstallMessageHandler(former);
  return {Median(ours), Median(theirs)};
}

}  // namespace kesto::bench
