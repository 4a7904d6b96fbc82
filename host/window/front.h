// The Qt front of the dialog models: message boxes as QMessageBox, file
// dialogs as QFileDialog with the model's filter list, DCL dialogs built from
// their tile models. Each answers in the script's line form, so the models
// check and carry out what the person did exactly as they would a script.
#pragma once

#include <QPointer>

#include <map>
#include <memory>

#include "host/ui/front.h"

class QWidget;

namespace host {

class DclWindow;

class QtDialogFront : public DialogFront {
public:
  QtDialogFront();
  ~QtDialogFront() override;
  // The window the dialogs stand over (none: top-level).
  void setParent(QWidget *parent) { parent_ = parent; }

  std::optional<std::string> messageBoxAnswer(const MessageBoxRecord &box) override;
  std::optional<std::string> fileDialogAnswer(const FileDialogRecord &dialog, int filterIndex) override;
  std::optional<std::string> dialogAnswer(const DialogModel &dialog) override;
  void dialogClosed(const DialogModel &dialog) override;

  // The DCL dialog shown for the model, or null (tests drive it).
  DclWindow *shown(int dialogId) const;

private:
  QPointer<QWidget> parent_;
  const FileDialogRecord *lastFile_ = nullptr;
  size_t refusalsSeen_ = 0;
  std::map<int, std::unique_ptr<DclWindow>> dialogs_;
};

// A path or value as one answer word: quoted, with \" and \\ inside.
std::string quotedAnswerWord(const std::string &text);

} // namespace host
