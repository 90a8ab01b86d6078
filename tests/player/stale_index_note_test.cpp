// The stale index told in the status line when a recording opens, on
// FakeWindow: a short chain read at once, a long one counted beside the
// window, nothing for a fresh index or a cancelled count.
#include "tests/player/player_fixture.h"
#include "tests/support/recorder_card.h"

namespace kesto::player::testing {
namespace {

using kesto::testing::Card;
using kesto::testing::IndexAfter;
using kesto::testing::Record;

class StaleIndexNoteTest : public PlayerTest {
 protected:
  // Two files of slotsPerFile slots, written frames round the ring, the
  // index written after indexedAfter of them.
  std::string WriteCard(std::uint32_t slotsPerFile, std::int64_t written, std::int64_t indexedAfter,
                        const std::string& name) {
    Card card;
    Record(card, 2, slotsPerFile, written, 0);
    card.Index = IndexAfter(2, slotsPerFile, indexedAfter);
    const std::string folder = root_ + name + "/";
    fs::create_directories(folder);
    EXPECT_TRUE(kesto::testing::WriteCard(folder, card));
    return folder;
  }
};

TEST_F(StaleIndexNoteTest, OpeningTellsHowManyFramesTheIndexLeftOut) {
  const struct {
    const char* Name;
    std::uint32_t SlotsPerFile;
    std::int64_t Written, IndexedAfter;
    bool Cancel;
    std::vector<std::string> Statuses;
    std::size_t BesideRuns;
  } rows[] = {
      {"fresh", 10, 34, 34, false, {}, 0},
      {"short", 10, 34, 31, false, {"索引可能已过期：录像最后还有 3 帧未编号"}, 0},
      // 100 frames after the newest admitted: more than the open reads at once.
      {"long", 100, 334, 234, false, {"索引可能已过期：录像最后还有 100 帧未编号"}, 1},
      {"cancelled", 100, 334, 234, true, {}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    window_.statuses.clear();
    window_.besideRuns.clear();
    window_.cancelBeside = row.Cancel;
    Open(WriteCard(row.SlotsPerFile, row.Written, row.IndexedAfter, row.Name));
    EXPECT_EQ(player_.Recording().TotalFrames(), 2 * static_cast<std::int32_t>(row.SlotsPerFile) - 6);
    EXPECT_EQ(window_.statuses, row.Statuses);
    EXPECT_EQ(window_.besideRuns.size(), row.BesideRuns);
  }
}

}  // namespace
}  // namespace kesto::player::testing
