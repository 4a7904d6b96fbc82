// A front end for the dialog models: a window shows each box, file dialog
// and DCL dialog from its record and answers with what the person did, in
// the same line form a script gives (without the '!'). The models check and
// carry out the answer either way, so a window and a script behave alike.
// The models find the front through their AnswerSource; without one they
// read the script.
#pragma once

#include <optional>
#include <string>

namespace host {

struct MessageBoxRecord;
struct FileDialogRecord;
struct DialogModel;

class DialogFront {
public:
  virtual ~DialogFront() = default;
  // "msgbox ok|cancel|yes|no"; nullopt takes the default button.
  virtual std::optional<std::string> messageBoxAnswer(const MessageBoxRecord &box) = 0;
  // "file PATH N" or "file cancel"; the record's refused list says why an
  // earlier answer was not taken. nullopt cancels.
  virtual std::optional<std::string> fileDialogAnswer(const FileDialogRecord &dialog, int filterIndex) = 0;
  // The next thing done in a running dialog, drawn as the model stands now:
  // "tile KEY VALUE REASON", "accept", "cancel", "done N"; nullopt cancels.
  virtual std::optional<std::string> dialogAnswer(const DialogModel &dialog) = 0;
  // The dialog has closed: take it off the screen.
  virtual void dialogClosed(const DialogModel &dialog) = 0;
};

} // namespace host
