// Message boxes and the box for exceptions that no handler caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

#include "desktop/application.h"
#include "desktop/message_box.h"
#include "desktop/pump_wait.h"

namespace kesto::desktop {
namespace {

// The rule compares the last character with the period by code: '/' (0x2F), ':' (0x3A), digits,
// letters and the Chinese character sort after '.' (0x2E) and get one, while space, '!', ')' and
// '-' (0x2D) sort before it and stay as they are. So "x/" becomes "x/." but "x-" is kept. A text
// that already ends in a period gains no second one, and an empty text stays empty.
TEST(ExceptionBoxText, PeriodIsAddedWhenTheLastCharacterSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"abc", "abc."}, {"abc.", "abc."}, {"x!", "x!"},   {"x:", "x:."}, {"x-", "x-"},
      {"x/", "x/."},   {"x ", "x "},     {"", ""},       {"12", "12."}, {"(a)", "(a)"},
      {"文件", "文件."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithClosingPeriod(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
        << c.message;
  }
}

// Both names are process-wide Qt values that this test only reads, so they must be set before it
// runs. The exception box below is expected to carry the same string as its caption.
TEST(KestoApplicationNames, NameAndDesktopFileName) {
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kesto-Player"));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("Kesto-Player"));
}

TEST(QtTranslationsTest, QtsOwnButtonsSpeakTheLocalesLanguageWhileLoaded) {
  // Builds a new button box for each call, so the texts are looked up with the translations loaded
  // at that moment.
  const auto buttonTexts = [] {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return QStringList{buttons.button(QDialogButtonBox::Ok)->text(), buttons.button(QDialogButtonBox::Cancel)->text()};
  };
  const QStringList english = buttonTexts();
  // The baseline: the test needs to start with no translation in force, since the later
  // comparisons go back to these texts.
  EXPECT_EQ(english, (QStringList{"OK", "Cancel"}));
  {
    const QtTranslations chinese(QLocale(QLocale::Chinese, QLocale::China));
    // Stops the test when Qt's own translation file is not installed, because the Chinese texts
    // below could not appear without it.
    ASSERT_TRUE(chinese.Loaded()) << "no qtbase_zh_CN.qm under "
                                  << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
                                  << " (Debian qt6-translations-l10n)";
    EXPECT_EQ(buttonTexts(), (QStringList{"确定", "取消"}));
    const QtTranslations traditional(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    EXPECT_TRUE(traditional.Loaded());
    EXPECT_EQ(buttonTexts()[0], "確定");  // the later one first
  }
  EXPECT_EQ(buttonTexts(), english);  // gone with the objects
  // The C locale has nothing to load, and the temporary is gone at the end of this statement, so
  // the button texts must still be the English ones.
  EXPECT_FALSE(QtTranslations(QLocale::c()).Loaded());
  EXPECT_EQ(buttonTexts(), english);
}

// The innermost live capture takes the box. "one" and "three" go to the outer capture and "two" to
// the inner one alone, so the outer ends with two records, not three.
TEST(MessageBoxCaptureTest, RecordsEveryBoxAndNests) {
  QWidget owner;
  MessageBoxCapture outer;
  ShowMessageBox(&owner, QStringLiteral("one"), QStringLiteral("Title"), MessageIcon::Error);
  {
    MessageBoxCapture inner;
    ShowMessageBox(nullptr, QStringLiteral("two"), QStringLiteral("T2"), MessageIcon::None);
    ASSERT_EQ(inner.Records().size(), 1u);
    EXPECT_EQ(inner.Records()[0], (MessageBoxRecord{nullptr, QStringLiteral("two"),
                                                    QStringLiteral("T2"), MessageIcon::None, QString()}));
  }
  ShowMessageBox(&owner, QStringLiteral("three"), QStringLiteral("Title"),
                 MessageIcon::Information);
  ASSERT_EQ(outer.Records().size(), 2u);
  EXPECT_EQ(outer.Records()[0], (MessageBoxRecord{&owner, QStringLiteral("one"),
                                                  QStringLiteral("Title"), MessageIcon::Error, QString()}));
  EXPECT_EQ(outer.Records()[1].text, QStringLiteral("three"));
  EXPECT_EQ(outer.Records()[1].icon, MessageIcon::Information);
}

TEST(MessageBoxReal, ModalBoxWithOneOkButton) {
  // Without a capture the real box comes up; a timer inspects it and presses OK.
  QWidget owner;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text, caption;
  QWidget* parent = nullptr;
  bool modal = false;
  QList<QAbstractButton*> buttons;
  // The call below does not return until the box is closed, so the checks have to run from a timer
  // inside the box's own event loop. The timer must be started before the call, or nothing would
  // press OK and the test would hang.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box may not be up yet at this tick; the timer repeats, so the next one looks again.
    if (box == nullptr) return;
    poll.stop();
    icon = box->icon();
    text = box->text();
    caption = box->windowTitle();
    parent = box->parentWidget();
    modal = box->isModal();
    // The buttons belong to the box, so after the call only the size of this list is used, never
    // its pointers.
    buttons = box->buttons();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  ShowMessageBox(&owner, QStringLiteral("Saved"), QStringLiteral("Title"), MessageIcon::Error);
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(text, QStringLiteral("Saved"));
  EXPECT_EQ(caption, QStringLiteral("Title"));
  EXPECT_EQ(parent, &owner);
  EXPECT_TRUE(modal);
  EXPECT_EQ(buttons.size(), 1);
}

// A question: recorded as one and answered as the capture says, No unless
// told; the real box offers Yes and No, No the default, and answers the
// button pressed, Escape counting as No.
TEST(MessageBoxQuestion, AnswersYesOnlyForYes) {
  {
    MessageBoxCapture capture;
    // Nothing has been told to the capture yet, so the answer is No. The last field of the record,
    // true, marks the box as a question.
    EXPECT_FALSE(AskMessageBox(nullptr, QStringLiteral("Open?"), QStringLiteral("T"), MessageIcon::Error,
                               QStringLiteral("why")));
    capture.AnswerYes(true);
    EXPECT_TRUE(AskMessageBox(nullptr, QStringLiteral("Open?"), QStringLiteral("T"), MessageIcon::Error));
    ASSERT_EQ(capture.Records().size(), 2u);
    EXPECT_EQ(capture.Records()[0], (MessageBoxRecord{nullptr, QStringLiteral("Open?"), QStringLiteral("T"),
                                                      MessageIcon::Error, QStringLiteral("why"), true}));
  }
  for (const auto answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Escape}) {
    SCOPED_TRACE(answer);
    QList<QAbstractButton*> buttons;
    bool noIsDefault = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      poll.stop();
      buttons = box->buttons();
      // Read while the box is still open, before the answer closes it.
      noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
      // Escape is no button of this box, so this round sends the key instead of a click and
      // expects the same false as No.
      if (answer == QMessageBox::Escape) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
      }
    });
    poll.start(10);
    const bool yes = AskMessageBox(nullptr, QStringLiteral("Open?"), QStringLiteral("T"), MessageIcon::Error);
    EXPECT_EQ(yes, answer == QMessageBox::Yes);
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(noIsDefault);
  }
}

TEST(MessageBoxReal, MarkupInATextIsShownAsItIs) {
  // A volume label or a path can read like markup, in the text or in the
  // details; it must not be rendered: every label of the box is plain text
  // and shows the characters as given.
  const QString text = QStringLiteral("Time sync to: /media/<b>CARD</b>/timesync.bin");
  const QString details = QStringLiteral("/media/<h1>rec</h1><img src=x>/record_0.tag");
  std::vector<std::pair<QString, Qt::TextFormat>> labels;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    // Labels without text are skipped. Text and format are copied here because the labels cannot
    // be relied on once the box has closed.
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) labels.emplace_back(label->text(), label->textFormat());
    }
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  ShowMessageBox(nullptr, text, QStringLiteral("T"), MessageIcon::None, details);
  std::vector<QString> shown;
  for (const auto& [label, format] : labels) {
    EXPECT_EQ(format, Qt::PlainText) << label.toStdString();
    shown.push_back(label);
  }
  // Looks for the whole string in any label, whatever their order; a text with its tags rendered
  // or stripped would not match.
  EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), details), shown.end());
}

// Throws from its event handler, as a command may.
class Thrower : public QObject {
 public:
  static constexpr int ThrowStd = QEvent::User + 1;
  static constexpr int ThrowOther = QEvent::User + 2;
  static constexpr int Count = QEvent::User + 3;
  static constexpr int WaitNested = QEvent::User + 4;

  // Count events received. One posted after a throwing event shows that delivery went on past the
  // exception.
  int counted = 0;

  bool event(QEvent* e) override {
    switch (static_cast<int>(e->type())) {
      case ThrowStd:
        throw std::runtime_error("Disk full");
      case ThrowOther:
        // Not a std::exception, so there is no message to show.
        throw 42;
      case Count:
        ++counted;
        return true;
      case WaitNested:
        // Like a playback loop waiting inside a command: the failing event
        // arrives during this inner wait.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(ThrowStd)));
        // Queued behind the throwing event, so it is counted only if the exception does not stop
        // delivery.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(Count)));
        PumpWait(30);
        return true;
      default:
        return QObject::event(e);
    }
  }
};

TEST(ExceptionBox, ShownAndTheEventLoopGoesOn) {
  MessageBoxCapture boxes;
  Thrower thrower;
  // postEvent takes ownership of the event, hence new without delete. Events of equal priority
  // arrive in the order posted: throw, count, throw, count.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::ThrowStd)));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::Count)));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::ThrowOther)));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::Count)));
  PumpWait(30);
  EXPECT_EQ(thrower.counted, 2);
  ASSERT_EQ(boxes.Records().size(), 2u);
  // The exception's text "Disk full" ends in a letter, so it gains the closing period; the box has
  // no owner.
  EXPECT_EQ(boxes.Records()[0], (MessageBoxRecord{nullptr, QStringLiteral("Disk full."),
                                                  QStringLiteral("Kesto-Player"),
                                                  MessageIcon::Error, QString()}));
  EXPECT_EQ(boxes.Records()[1].text, QStringLiteral("Unknown exception."));
}

TEST(ExceptionBox, InsideANestedWaitTheWaitsGoOn) {
  MessageBoxCapture boxes;
  Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::WaitNested)));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(Thrower::Count)));
  PumpWait(60);
  // One Count is posted here and one by the handler before its inner wait; both must arrive
  // although an exception is thrown during that wait.
  EXPECT_EQ(thrower.counted, 2);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, QStringLiteral("Disk full."));
}

TEST(ExceptionBox, SentEventsAreCaughtToo) {
  MessageBoxCapture boxes;
  Thrower thrower;
  QEvent event(QEvent::Type(Thrower::ThrowStd));
  // sendEvent calls the handler directly, with no event loop between, and leaves the event to the
  // caller, so it can live on the stack. The exception must not reach this line: it becomes a box,
  // and the event is reported as not handled.
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, QStringLiteral("Disk full."));
}

}  // namespace
}  // namespace kesto::desktop
