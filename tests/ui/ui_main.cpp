// The windows' test program: its own main makes the application object the windows need.
#include <gtest/gtest.h>

#include "desktop/application.h"
#include "tests/support/windowless_platform.h"
#include "tests/ui/private_settings.h"

int main(int argc, char** argv) {
  kesto::testing::UseWindowlessPlatformByDefault();
  ::testing::InitGoogleTest(&argc, argv);
  kesto::desktop::KestoApplication app(argc, argv);
  kesto::testing::PrepareWindowlessPlatform();
  const kesto::testing::PrivateSettings settings;
  return RUN_ALL_TESTS();
}
