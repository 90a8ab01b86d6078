// The windows' test program: its own main makes the application object the windows need.
#include <gtest/gtest.h>

#include "desktop/application.h"
#include "tests/ui/private_settings.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  kesto::desktop::KestoApplication app(argc, argv);
  const kesto::testing::PrivateSettings settings;
  return RUN_ALL_TESTS();
}
