// Paths between Qt's text and the core, which takes a path as the bytes the
// system names its file by. On Linux a name need not be UTF-8, and Qt, which
// holds paths as text, shows each byte that is not as U+FFFD and then names
// no file with it. So a path stays bytes wherever it comes as bytes (the
// command line, a drop), and one that came as Qt's text (a dialog's choice)
// gets its names that show a U+FFFD back from their folders. On Windows
// names are Unicode and the bytes are their UTF-8.
#pragma once

#include <QString>
#include <QUrl>
#include <string>

namespace kesto::desktop {

// The file a path of Qt's names, as bytes: its UTF-8, except that a name in
// it that shows a U+FFFD and is not there is taken as the one entry of its
// folder that Qt shows so (left as it is when none is, or several are).
std::string PathBytes(const QString& path);

// A path on the command line as bytes: raw, argv's own, when Qt's text of
// it (argument) lost bytes, else that text's (on Windows Qt reads the
// command line as Unicode, argv in the code page).
std::string CommandLinePath(const QString& argument, const char* raw);

// The local file a URL names (a drop's), as bytes: the percent-encoded bytes
// as they are, which a file manager writes for any name. Empty when it is no
// local file.
std::string LocalFileBytes(const QUrl& url);

// path as Qt's text: to show it, and for Qt's own calls (settings, dialogs),
// which take it only when it is UTF-8 (see PathIsText).
QString PathText(const std::string& path);

// True when Qt's text holds path exactly (its bytes are UTF-8).
bool PathIsText(const std::string& path);

// The folder path is or lies in, as Qt's text for a dialog to start in or
// the settings to keep: the nearest folder above it whose path is text when
// its own is not.
QString TextFolder(const std::string& path);

// path made absolute as QDir does it (no trailing '/', no "." or ".."
// names), as bytes: a key for settings that one folder alone has.
std::string AbsolutePathBytes(const std::string& path);

// The program's current folder as bytes, '/' between names.
std::string CurrentFolderBytes();

// The URL of the local file or folder at path, whatever its bytes.
QUrl LocalFileUrl(const std::string& path);

}  // namespace kesto::desktop
