// Test program for the Qt controls: the application object lives for the
// whole run, on the offscreen platform unless another one is asked for.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "desktop/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  kesto::desktop::KestoApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
