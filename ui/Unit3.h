// The zoom window: the current frame enlarged to 640 x 480, and under it a
// check box that makes it follow the frame the main window shows.
#pragma once

#include <QCheckBox>
#include <QWidget>
#include <string>

#include "imaging/jpeg_picture.h"
#include "desktop/picture_canvas.h"

namespace kesto::ui {

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PictureWidth = 640;
  static constexpr int PictureHeight = 480;
  // The strip under the picture that holds the check box.
  static constexpr int FollowHeight = 24;

  explicit TForm3(QWidget* parent = nullptr);

  // Shows the window (or brings it to the front) with the JPEG file at path
  // stretched to 640 x 480. A file that does not load leaves the picture as
  // it was; one that loads but cannot be decoded is reported.
  void ShowPicture(const std::string& path);
  // Shows the window with its picture dimmed and text on it: the frame
  // shown in the main window has no picture.
  void ShowUnavailable(const QString& text);
  // The main window's new frame, while the window is open and follows it:
  // drawn as ShowPicture draws, without raising the window or reporting.
  void Follow(imaging::JpegPicture& picture);
  void FollowUnavailable(const QString& text);
  bool Follows() const { return isVisible() && FollowBox->isChecked(); }

  desktop::PictureCanvas* Image1 = nullptr;
  QCheckBox* FollowBox = nullptr;  // "跟随播放", off at first

 private:
  void Form3OnCreate();

  imaging::JpegPicture picture_;
};

}  // namespace kesto::ui
