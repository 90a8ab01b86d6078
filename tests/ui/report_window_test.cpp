// The report from the main window: its File item after the copy, the save
// dialog starting in Documents, a name already taken refused and asked
// again, the PDF drawn in the window program itself (read back with
// pdftotext: the counts, the program, the page numbers), the HTML when
// chosen, and nothing asked with no recording open.
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

#include "player/texts.h"
#include "tests/support/environment.h"
#include "tests/support/shell_output.h"
#include "tests/ui/window_fixture.h"

namespace kesto::ui::testing {
namespace {

using kesto::testing::ShellOutput;

class ReportWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"Documents", "config"}) fs::create_directories(root_ + folder);
    configHome_ = qgetenv("XDG_CONFIG_HOME");
    if (!OwnUserFolders) return;
    std::ofstream(root_ + "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << root_ << "Documents\"\n";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root_ + "config"));
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", configHome_);
    WindowTest::TearDown();
  }

  // Saves as each path in turn in the dialogs the item brings up, noting
  // where each started; how many came.
  std::size_t Report(const std::vector<std::string>& paths) {
    DialogAnswers answers;
    for (const std::string& path : paths) {
      answers.Then<QFileDialog>([this, path](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        starts_.push_back(dialog->directory().absolutePath());
        // Typed, as a person would: the name box is what the dialog takes.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(Q(path));
        static_cast<QDialog*>(dialog)->accept();
      });
    }
    answers.Then<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    return answers.Run([this] { form1_->ReportItem->trigger(); });
  }

  std::vector<QString> starts_;
  QByteArray configHome_;
  kesto::testing::ScopedVariable dataHome_{"XDG_DATA_HOME", root_ + "data"};
  kesto::testing::ScopedVariable cacheHome_{"XDG_CACHE_HOME", root_ + "cache"};
};

TEST_F(ReportWindowTest, WritesThePdfToANewFileAndAsksAgainForANameTaken) {
  if (!OwnUserFolders) GTEST_SKIP() << NoOwnUserFolders;
  if (!HostTools) GTEST_SKIP() << NoHostTools;
  const auto actions = form1_->N2->actions();
  EXPECT_EQ(actions.indexOf(form1_->ReportItem), actions.indexOf(form1_->AcquireItem) + 1);
  EXPECT_EQ(form1_->ReportItem->text(), "生成报告…");

  const std::string folder = WriteRecording(6, 6, "rec", 2);
  Open(folder);
  ASSERT_TRUE(Player().KeptNotesStore());
  const std::string taken = root_ + "Documents/taken.pdf", pdf = root_ + "Documents/report.pdf";
  std::ofstream(taken) << "the user's own";
  boxes_.TakeOffers(false);
  EXPECT_EQ(Report({taken, pdf}), 2u);

  EXPECT_EQ(starts_.front(), Q(root_ + "Documents"));
  ASSERT_EQ(boxes_.Records().size(), 2u);
  EXPECT_EQ(boxes_.Records()[0].text, "文件已存在，不会覆盖：" + Shown(taken) + "\n请换一个名称。");
  EXPECT_EQ(boxes_.Records()[1].text, "报告已保存：" + Shown(pdf));
  EXPECT_EQ(ReadText(taken), "the user's own");
  std::string text;
  for (const char c : ShellOutput("pdftotext -enc UTF-8 '" + pdf + "' -")) {
    if (c != '\n' && c != ' ') text += c;
    else if (!text.empty() && text.back() != ' ') text += ' ';
  }
  EXPECT_NE(text.find("kesto-player " KESTO_VERSION), std::string::npos) << text;
  EXPECT_NE(text.find("Outside the index 5 0 1 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1 of"), std::string::npos);
  // Nothing beside the recording.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(ReportWindowTest, AnHtmlNameWritesThePage) {
  Open(WriteRecording(4, 4));
  const std::string html = root_ + "Documents/report.html";
  boxes_.TakeOffers(false);
  EXPECT_EQ(Report({html}), 1u);
  EXPECT_NE(ReadText(html).find("<!DOCTYPE html>"), std::string::npos);
}

TEST_F(ReportWindowTest, WithNothingOpenNoDialogComes) {
  EXPECT_EQ(Report({root_ + "Documents/report.pdf"}), 0u);
  ASSERT_EQ(boxes_.Records().size(), 1u);
  EXPECT_EQ(boxes_.Records()[0].text.toStdString(), player::texts::MainText(player::texts::TextKey::NotLoadedText));
}

}  // namespace
}  // namespace kesto::ui::testing
