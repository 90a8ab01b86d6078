// Paths as bytes and as Qt's text.
#include "desktop/file_names.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <system_error>

#include "os/file.h"

namespace kesto::desktop {
namespace {

// The one entry of folder ("" for the current one) that Qt shows as shown,
// or nothing.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown) {
  std::error_code error;
  std::optional<std::string> found;
  // The error code overload keeps a folder that cannot be opened from throwing: the loop then runs
  // zero times and the result is nothing.
  for (std::filesystem::directory_iterator it(os::Utf8Path(folder.empty() ? "." : folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::u8string name = it->path().filename().u8string();
    const std::string bytes(name.begin(), name.end());
    // Different names can show alike: the bytes 61 E8 and 61 E9 both decode to "a" and U+FFFD.
    if (QString::fromUtf8(bytes) != shown) continue;
    if (found) return std::nullopt;  // which one is meant cannot be told
    found = bytes;
  }
  return found;
}

}  // namespace

std::string PathBytes(const QString& path) {
  const std::string text = path.toStdString();
  // A name may really contain U+FFFD, so a path that exists as spelled is taken before any folder
  // is searched.
  if (!path.contains(QChar::ReplacementCharacter) || os::PathTaken(text)) return text;
  std::string resolved;
  // The path is rebuilt name by name, so a folder recovered early is the one searched for the next
  // name. With <=, "a/" ends in a pass with an empty name, which adds nothing.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = at;
    while (end < text.size() && !os::IsSeparator(text[end])) ++end;
    const std::string name = text.substr(at, end - at);
    std::string next = resolved + name;
    if (QString::fromStdString(name).contains(QChar::ReplacementCharacter) && !os::PathTaken(next)) {
      // resolved still ends in its separator here, so it serves both as the folder to list and as
      // the prefix of the entry.
      if (const auto entry = EntryShownAs(resolved, QString::fromStdString(name))) next = resolved + *entry;
    }
    resolved = next;
    if (end < text.size()) resolved += text[end];
    at = end + 1;
  }
  return resolved;
}

std::string CommandLinePath(const QString& argument, const char* raw) {
  const std::string bytes = raw == nullptr ? std::string() : std::string(raw);
  // raw counts only if it decodes to this very argument. A null raw becomes the empty string,
  // which is text, and so falls through to argument.
  if (!PathIsText(bytes) && PathText(bytes) == argument) return bytes;
  return argument.toStdString();
}

std::string LocalFileBytes(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  const std::string text = url.toLocalFile().toStdString();
  // Percent-encoded UTF-8 decodes as Qt's text; any other byte only here.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (PathIsText(bytes.toStdString())) return text;
  const std::string host = url.host(QUrl::FullyEncoded).toStdString();
  // A host goes back in front as "//host", since the URL's path does not include it.
  return (host.empty() ? "" : "//" + host) + bytes.toStdString();
}

QString PathText(const std::string& path) { return QString::fromStdString(path); }

// A byte that is not UTF-8 decodes to U+FFFD, which encodes back as EF BF BD, so the round trip
// differs.
bool PathIsText(const std::string& path) { return PathText(path).toStdString() == path; }

QString TextFolder(const std::string& path) {
  if (PathIsText(path)) {
    const QFileInfo picked(PathText(path));
    return picked.isDir() ? picked.filePath() : picked.path();
  }
  std::filesystem::path folder = os::Utf8Path(path);
  if (!os::IsDirectory(path)) folder = folder.parent_path();
  // Climbing ends at the latest at a root, which is its own parent, or for a relative path at the
  // empty path, given as ".".
  for (;; folder = folder.parent_path()) {
    const std::u8string name = folder.u8string();
    const std::string bytes(name.begin(), name.end());
    if (bytes.empty()) return QStringLiteral(".");
    if (PathIsText(bytes) || folder == folder.parent_path()) return PathText(bytes);
  }
}

std::string AbsolutePathBytes(const std::string& path) {
  if (PathIsText(path)) return QDir(PathText(path)).absolutePath().toStdString();
  std::filesystem::path absolute = std::filesystem::absolute(os::Utf8Path(path)).lexically_normal();
  // Normalising "/a/b/" keeps the final slash as an empty filename; the parent is "/a/b". A root
  // has to keep its slash.
  if (absolute.filename().empty() && absolute != absolute.root_path()) absolute = absolute.parent_path();
  const std::u8string bytes = absolute.u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::string CurrentFolderBytes() {
  const QString text = QDir::currentPath();
  std::error_code error;
  const std::u8string bytes = std::filesystem::current_path(error).u8string();
  // Qt's text, unless it lost bytes of the name.
  if (error || !text.contains(QChar::ReplacementCharacter)) return text.toStdString();
  return std::string(bytes.begin(), bytes.end());
}

QUrl LocalFileUrl(const std::string& path) {
  if (PathIsText(path)) return QUrl::fromLocalFile(PathText(path));
  // Encoding works on the bytes, so E9 becomes %E9 and a literal % becomes %25, while "/" stays a
  // separator.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

}  // namespace kesto::desktop
