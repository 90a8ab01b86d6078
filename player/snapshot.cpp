// Keeping the current frame: snapshots into the snapshot folder, the folder
// in the file browser, and the zoom view.
#include "os/file.h"
#include "player/flag_scope.h"
#include "player/player.h"
#include "player/snapshot_folder.h"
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
  const auto saved = SaveSnapshot();
  if (saved.Ok()) {
    window_.ShowMessage(MainText(TextKey::SavedToText) + os::ShownPath(*saved), MessageIcon::None);
  } else {
    window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error, saved.Error());
  }
}

os::Result<std::string> Player::SaveSnapshot() {
  using os::Failure;
  // The folder is made by the first snapshot that has a picture to keep,
  // not before, so that nothing appears where no picture was kept; and
  // again if it was removed since. It is opened once and the snapshot
  // created in it by name, so a link put in its place cannot send the
  // picture elsewhere.
  const std::string& temp = context_.TempPicturePath;
  const auto picture = os::ReadWholeFile(temp, MaxPictureBytes);
  if (!picture) return Failure{temp + "\n" + os::WhyUnreadable(temp).value_or("not a picture of this program")};
  // An empty picture (a slot without JPEG data) is no picture to keep.
  if (picture->empty()) return Failure{temp + "\nthe frame holds no picture data"};
  os::EnsureDirectories(context_.CaptureDir);
  const auto folder = os::OpenFolderNoFollow(context_.CaptureDir);
  if (!folder.Ok()) return Failure{context_.CaptureDir + "\n" + folder.Error()};
  for (int n = 1; n <= MaxSnapshotsPerStamp; ++n) {
    const std::string name = context_.CaptureBaseName + std::to_string(n) + ".jpg";
    const auto created = os::CreateNewFileIn(*folder, name, picture->data(), picture->size());
    if (!created.Ok()) return Failure{context_.CaptureDir + name + "\n" + created.Error()};
    if (*created == os::CreateResult::Created) {
      // Kept for the report with the digest of the very bytes written.
      const auto digest = os::Sha256Of({reinterpret_cast<const std::uint8_t*>(picture->data()), picture->size()});
      if (digest.Ok()) {
        RememberOutput("snapshot", context_.CaptureDir + name, context_.LastShownFrame, context_.LastShownFrame, *digest);
      }
      return context_.CaptureDir + name;
    }
  }
  return Failure{context_.CaptureDir + context_.CaptureBaseName + "1.jpg to " + std::to_string(MaxSnapshotsPerStamp) +
                 ".jpg\nall of them exist already"};
}

void Player::SetSnapshotFolder(const std::string& folder) {
  if (!folder.empty()) context_.CaptureDir = WithSeparator(folder);
}

void Player::OpenSnapshotFolder() {
  const std::string& folder = context_.CaptureDir;
  // Without a file browser, or before the first snapshot made the folder,
  // the user still learns where the pictures are.
  if (!os::IsDirectory(folder)) {
    window_.ShowMessage(texts::SnapshotFolderNotYetText + os::ShownPath(folder), MessageIcon::None);
  } else if (!window_.OpenFolderInBrowser(folder)) {
    window_.ShowMessage(texts::SnapshotFolderNotShownText + os::ShownPath(folder), MessageIcon::None);
  }
}

void Player::Zoom() {
  if (!GuardLoaded()) return;
  window_.ShowZoom(context_.TempPicturePath, pictureShown_, texts::PictureUnavailableText);
}

}  // namespace kesto::player
