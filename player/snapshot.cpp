// Keeping the current frame: snapshots into the snapshot folder, the folder
// in the file browser, and the zoom view.
#include "platform/posix_file.h"
#include "player/flag_scope.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

using texts::MainText;
using texts::TextKey;

namespace {

// The temporary picture is one slot's JPEG; anything larger is not ours.
constexpr std::size_t MaxPictureBytes = 1 << 20;

}  // namespace

void Player::TakeSnapshot() {
  if (!GuardLoaded()) return;
  // Holds ShowFrame off while the temporary picture is being copied.
  const FlagScope capturing(context_.Capturing);

  bool saved = false;
  // The folder may have been removed since start-up. It is opened once and
  // the snapshot created in it by name, so a link put in its place cannot
  // send the picture elsewhere.
  platform::EnsureDirectory(context_.CaptureDir);
  const platform::FileHandle folder = platform::OpenFolderNoFollow(context_.CaptureDir);
  const auto picture = platform::ReadWholeFile(context_.TempPicturePath, MaxPictureBytes);
  // An empty picture (a slot without JPEG data) is no picture to keep.
  if (folder.IsOpen() && picture && !picture->empty()) {
    for (int n = 1; n <= MaxSnapshotsPerStamp && !saved; ++n) {
      const std::string name = context_.CaptureBaseName + std::to_string(n) + ".jpg";
      saved = platform::CreateNewFileIn(folder, name, picture->data(), picture->size()) ==
              platform::CreateResult::Created;
    }
  }
  if (saved) {
    window_.ShowMessage(MainText(TextKey::SavedToText) + context_.CaptureDir, MessageIcon::None);
  } else {
    window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error);
  }
}

void Player::OpenSnapshotFolder() { window_.OpenFolderInBrowser(context_.CaptureDir); }

void Player::Zoom() {
  if (!GuardLoaded()) return;
  window_.ShowZoom(context_.TempPicturePath);
}

}  // namespace kesto::player
