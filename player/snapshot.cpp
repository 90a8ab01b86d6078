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
  // The folder may have been removed since start-up.
  platform::EnsureDirectory(context_.CaptureDir);
  if (const auto picture = platform::ReadWholeFile(context_.TempPicturePath, MaxPictureBytes)) {
    for (int n = 1; n <= MaxSnapshotsPerStamp && !saved; ++n) {
      const std::string name = context_.CaptureDir + context_.CaptureBaseName + std::to_string(n) + ".jpg";
      saved = platform::CreateNewFile(name, picture->data(), picture->size()) == platform::CreateResult::Created;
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
