// The formats dialog as a model: twelve check boxes over the format table,
// Apply and Cancel, and the about box. Its command-line form shows the
// dialog as text and takes its answers as lines:
//
//   tile EXT 0|1   uncheck or check the box of an extension (bmp, .tif, ...)
//   about          show the about box
//   accept         Apply: register the newly checked formats, close
//   cancel         close without writing (also the end of the answers)
//
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <iosfwd>
#include <string>

#include "launcher/assocformats.h"

namespace launcher {

struct FormatBox {
  bool checked = false;
  bool enabled = true;
};

class FormatsDialog {
public:
  // Opens over a table whose isRegistered flags are set: registered boxes
  // are checked and greyed, the default set checked, the rest unchecked.
  explicit FormatsDialog(AssocFormatTable &table);

  const FormatBox &box(size_t row) const { return boxes_[row]; }
  // Sets a box as a click would; false for a greyed box or an unknown key.
  bool setBox(const std::string &extension, bool checked);
  // Apply: marks isChecked for every enabled, checked box; true when at least one was.
  bool apply();

  std::string caption() const;
  std::string text() const;      // the text under the boxes
  std::string aboutText() const; // the about box
  std::string shown() const;     // the whole dialog as lines

private:
  AssocFormatTable &table_;
  FormatBox boxes_[kAssocFormatCount];
};

enum class DialogEnd { Applied, Cancelled };

// Runs the dialog's command-line form: shows it on out, reads answers from
// in; Applied means apply() ran (isChecked set), whether or not any was.
DialogEnd RunFormatsDialog(FormatsDialog &dialog, std::istream &in, std::ostream &out);

} // namespace launcher
