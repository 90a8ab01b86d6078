// Test program for the Qt controls: the application object lives for the
// whole run, on a platform without a display unless another one is asked for.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "desktop/application.h"
#include "tests/support/windowless_platform.h"

int main(int argc, char** argv) {
  kesto::testing::UseWindowlessPlatformByDefault();
  ::testing::InitGoogleTest(&argc, argv);
  kesto::desktop::KestoApplication app(argc, argv);
  kesto::testing::PrepareWindowlessPlatform();
  return RUN_ALL_TESTS();
}
