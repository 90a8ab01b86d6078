// The volumes the clock window offers: removable ones and those the user
// mounted in a folder of theirs, never the system's root, and a writable
// removable one first when there is one.
#include <gtest/gtest.h>

#include <QString>

#include "desktop/volumes.h"

namespace kesto::desktop {
namespace {

TEST(Volumes, OnlyRemovableAndUserMountedOnesAreOffered) {
  const struct {
    const char* root;
    bool removable;
    const char* systemRoot;
    bool offered;
  } cases[] = {
      {"/", false, "/", false},                 {"/", true, "/", false},
      {"/media/ann/CARD", true, "/", true},      {"/run/media/ann/CARD", true, "/", true},
      {"/home/ann/card", false, "/", true},      {"/home/ann/card/", false, "/", true},
      {"/home/ann", false, "/", false},          {"/home/anna/card", false, "/", false},
      {"/home/bob/card", false, "/", false},     {"/boot/efi", false, "/", false},
      {"/data", false, "/", false},              {"C:/", false, "C:/", false},
      {"C:/", true, "C:/", false},               {"E:/", true, "C:/", true},
      {"D:/", false, "C:/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OffersClockFile(QString::fromLatin1(c.root), c.removable, QString::fromLatin1(c.systemRoot),
                              QStringLiteral("/home/ann")),
              c.offered)
        << c.root << (c.removable ? " removable" : "");
  }
}

TEST(Volumes, AWritableRemovableOneIsPreferredElseNone) {
  const Volume locked{"/media/ann/LOCKED", true, true};
  const Volume card{"/media/ann/CARD", true, false};
  const Volume own{"/home/ann/disk", false, false};
  EXPECT_EQ(PreferredVolume({own, locked, card}), 2);
  EXPECT_EQ(PreferredVolume({card, own}), 0);
  EXPECT_EQ(PreferredVolume({own, locked}), -1);
  EXPECT_EQ(PreferredVolume({}), -1);
  // Whatever this system mounts, its root is never offered.
  for (const Volume& volume : MountedVolumes()) EXPECT_NE(volume.RootPath, QStringLiteral("/"));
}

}  // namespace
}  // namespace kesto::desktop
