// The headless form of the dialog: the session's script works the model, one
// answer a click or an edit, and what the dialog showed is recorded.
//
//   !wordcheck text|size|orientation [VALUE]  types VALUE (one word, or
//                     "quoted") into the box, replacing what it held; without
//                     a value the box is emptied
//   !wordcheck yes|no                         clicks a train radio
//   !wordcheck ok|ignore|cancel               presses the button
//
// An answer the dialog cannot carry out (a hidden radio, the read-only
// confidence box, an unknown word) is refused: recorded, and the next answer
// is taken. An OK whose checks fail shows its message box, which takes the
// next answer (!msgbox ok). Any other answer, or none, cancels the dialog.
#pragma once

#include <string>
#include <vector>

#include "dialogs/wordcheck/wordcheckmodel.h"
#include "dialogs/wordcheck/wordpanel.h"

namespace wordcheck {

// What one dialog showed and what became of it.
struct FormRecord {
  std::string caption;
  std::vector<ControlState> opened; // the controls as the dialog opened
  std::vector<ControlState> closed; // and as it closed
  bool displayFontAtClose = true;
  WordPanel panel;
  std::vector<std::string> refused; // answers not carried out
  std::vector<Refusal> messages;    // what refused OKs said
};

// Runs the model on the session's answers until it closes; without a
// session it is cancelled at once. record, when given, is filled.
WordcheckModel::Closed runForm(WordcheckModel &model, FormRecord *record);

} // namespace wordcheck
