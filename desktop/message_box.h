// The one way the program shows a message box, so tests can intercept every
// box instead of waiting for a person to close it.
#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace kesto::desktop {

enum class MessageIcon { None, Error, Information };

struct MessageBoxRecord {
  const QWidget* owner = nullptr;
  QString text;
  QString caption;
  MessageIcon icon = MessageIcon::None;
  QString details;
  bool question = false;  // asked with Yes and No

  bool operator==(const MessageBoxRecord&) const = default;
};

// Shows a modal box with a single OK button and returns when it is closed.
// owner may be null (the box then belongs to no window). details, when
// given, go below the text in smaller print: the file concerned and why.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                    const QString& details = QString());

// Shows a modal box with Yes and No buttons, No the default, and returns
// true for Yes.
bool AskMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                   const QString& details = QString());

// While one exists, ShowMessageBox and AskMessageBox record its arguments here and returns at
// once instead of showing anything. Captures nest; the newest one records.
class MessageBoxCapture {
 public:
  MessageBoxCapture();
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  const std::vector<MessageBoxRecord>& Records() const { return records_; }
  void Clear() { records_.clear(); }
  // What AskMessageBox answers while this capture records; No at first.
  void AnswerYes(bool yes) { answerYes_ = yes; }

 private:
  friend void ShowMessageBox(QWidget*, const QString&, const QString&, MessageIcon, const QString&);
  friend bool AskMessageBox(QWidget*, const QString&, const QString&, MessageIcon, const QString&);

  MessageBoxCapture* previous_;
  std::vector<MessageBoxRecord> records_;
  bool answerYes_ = false;
};

}  // namespace kesto::desktop
