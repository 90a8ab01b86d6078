// Symbolic links and junctions for tests of what the program refuses to
// follow. Windows makes them only for some (an administrator, developer
// mode) and Wine 8 not at all, so each says whether it made one.
#pragma once

#include <string>

namespace kesto::testing {

// Makes link a symbolic link to target (which need not exist; a folder
// when folder is true). False when the system made none.
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder = false);

// On Windows, makes the empty folder link a junction to the folder target;
// false when the system made none. Elsewhere a symbolic link to the folder.
bool MakeJunction(const std::string& target, const std::string& link);

// Why a test that needs links is skipped when they cannot be made.
inline constexpr const char* NoLinksHere =
    "this system makes no symbolic links or junctions here (Wine 8 makes none; Windows only for an "
    "administrator or in developer mode)";

}  // namespace kesto::testing
