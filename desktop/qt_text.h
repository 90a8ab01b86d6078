// Texts between the program's own strings (UTF-8) and Qt's.
#pragma once

#include <QString>
#include <string>

namespace kesto::desktop {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString U(const char* text) { return QString::fromUtf8(text); }
inline QString U(const std::string& text) { return QString::fromStdString(text); }

}  // namespace kesto::desktop
