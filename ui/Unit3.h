// The zoom window: the current frame enlarged to 640 x 480.
#pragma once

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

  explicit TForm3(QWidget* parent = nullptr);

  // Shows the window (or brings it to the front) with the JPEG file at path
  // stretched to 640 x 480. A file that does not load leaves the picture as
  // it was; one that loads but cannot be decoded is reported.
  void ShowPicture(const std::string& path);
  // Shows the window with its picture dimmed and text on it: the frame
  // shown in the main window has no picture.
  void ShowUnavailable(const QString& text);

  desktop::PictureCanvas* Image1 = nullptr;

 private:
  void Form3OnCreate();

  imaging::JpegPicture picture_;
};

}  // namespace kesto::ui
