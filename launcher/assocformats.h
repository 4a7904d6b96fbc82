// The raster formats the launcher can open by association: one row a
// file extension with its dialog check box and the MIME type the desktop
// knows the files by.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace launcher {

struct AssocFormat {
  const char *extension; // with its leading dot
  int32_t checkBoxId;
  uint8_t isDefault;     // bitonal rows; .tif and .tiff are in the default set too
  const char *label;     // the check box's text
  bool bitonal;          // the dialog's group
  const char *mimeType;
  uint8_t isRegistered = 0; // found registered when the dialog opened
  uint8_t isChecked = 0;    // newly chosen in the dialog
};

constexpr size_t kAssocFormatCount = 12;
using AssocFormatTable = std::array<AssocFormat, kAssocFormatCount>;

// A fresh table in dialog order, flags cleared.
AssocFormatTable MakeAssocFormatTable();

// The default set: what install registers and the dialog pre-checks.
bool InDefaultSet(const AssocFormat &row);

// The row of an extension given with or without its dot, ignoring case
// (null when none).
AssocFormat *FindAssocFormat(AssocFormatTable &table, const std::string &extension);

} // namespace launcher
