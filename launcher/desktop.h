// The launcher as the desktop's handler of raster files: a desktop entry
// (the open command), a MIME package for the bitonal formats the desktop does
// not know, and the user's default applications, written per user under
// XDG_DATA_HOME and XDG_CONFIG_HOME through xdg-mime.
#pragma once

#include <string>
#include <vector>

#include "launcher/assocformats.h"

namespace launcher {

extern const char *const kDesktopId;   // the desktop entry's file name
extern const char *const kMimePackage; // the MIME package's file name

// $XDG_DATA_HOME/applications/<kDesktopId> (~/.local/share when unset).
std::string DesktopFilePath();
// $XDG_CONFIG_HOME/mimeapps.list (~/.config when unset).
std::string MimeAppsListPath();

// The Exec line's value for the program: the path quoted and escaped as
// desktop entries want, then %f. Empty for a path no entry can hold.
std::string OpenCommandFor(const std::string &programPath);

// Writes the desktop entry with this program's open command, keeping the
// types already listed; installs the MIME package when missing.
bool RegisterOpenCommand(const std::string &programPath);
// The entry exists and runs this program.
bool IsOpenCommandRegistered(const std::string &programPath);
// Lists the format's type in the entry and makes the entry its default.
bool AddOpenWithList(const AssocFormat &row);
// xdg-mime answers the entry as the default for the format's type.
bool IsFormatRegistered(const AssocFormat &row);
// Tells the desktop that associations changed (its database of entries,
// when the tool that keeps it is installed).
void NotifyAssociationsChanged();

// Installs the MIME package with xdg-mime (which updates the database).
bool InstallMimePackage();
// The package's XML text.
std::string MimePackageText();

// Removes everything the launcher registered: its defaults and added
// associations, the desktop entry and the MIME package. True when all went.
bool UnregisterAll();

// mimeapps.list text with the entry's id taken out of every list; lines
// left empty go.
std::string WithoutDesktopId(const std::string &mimeappsText, const std::string &id);

} // namespace launcher
