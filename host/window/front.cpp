// Message boxes and file dialogs in Qt; DCL dialogs are dcldialog.cpp's.
#include "host/window/front.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "host/ui/boxes.h"
#include "host/ui/dialogmodel.h"
#include "host/window/dcldialog.h"

namespace host {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Ids other than cancel, yes and no become OK, and buttonWord() falls back to "ok" in the same
// way.
QMessageBox::StandardButton standardButton(int id) {
  switch (id) {
  case IDCANCEL: return QMessageBox::Cancel;
  case IDYES: return QMessageBox::Yes;
  case IDNO: return QMessageBox::No;
  default: return QMessageBox::Ok;
  }
}

const char *buttonWord(QMessageBox::StandardButton b) {
  switch (b) {
  case QMessageBox::Cancel: return "cancel";
  case QMessageBox::Yes: return "yes";
  case QMessageBox::No: return "no";
  default: return "ok";
  }
}

QMessageBox::Icon iconOf(const std::string &icon) {
  if (icon == "error") return QMessageBox::Critical;
  if (icon == "question") return QMessageBox::Question;
  if (icon == "warning") return QMessageBox::Warning;
  if (icon == "information") return QMessageBox::Information;
  return QMessageBox::NoIcon;
}

// The filter as Qt reads it: a description ending in its patterns in
// parentheses (the model's own parenthesised text is replaced by them).
QString qtFilter(const FileFilter &f) {
  std::string description = f.description;
  // Text in parentheses is cut only when it ends the description. "Drawing (*.dxf)" with the
  // patterns *.dxf and *.DXF becomes "Drawing (*.dxf *.DXF)".
  if (const size_t open = description.rfind('('); open != std::string::npos && description.back() == ')')
    description.erase(open);
  while (!description.empty() && description.back() == ' ') description.pop_back();
  std::string patterns;
  for (const std::string &p : f.patterns) patterns += (patterns.empty() ? "" : " ") + p;
  return qs(description + " (" + patterns + ")");
}

} // namespace

// The backslash has to be escaped as well as the quote, or a path ending in one would swallow the
// closing quote. For example, C:\a becomes "C:\\a".
std::string quotedAnswerWord(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Defined here, where DclWindow is complete, because destroying the unique_ptr values in dialogs_
// needs the full type.
QtDialogFront::QtDialogFront() = default;
QtDialogFront::~QtDialogFront() = default;

std::optional<std::string> QtDialogFront::messageBoxAnswer(const MessageBoxRecord &box) {
  QMessageBox dialog(iconOf(box.icon), qs(box.caption), qs(box.text), QMessageBox::NoButton, parent_);
  for (int id : box.buttons) dialog.addButton(standardButton(id));
  // box.result arrives holding the default button's id. The buttons must already be added, since
  // Qt looks the default up among them.
  dialog.setDefaultButton(standardButton(box.result));
  dialog.exec();
  QAbstractButton *clicked = dialog.clickedButton();
  // Closed with no button to report: no answer is given.
  if (!clicked) return std::nullopt;
  return std::string("msgbox ") + buttonWord(dialog.standardButton(clicked));
}

// Shows one file dialog and reports the choice. When the same record comes back with more refusals
// than last time, the newest is shown first, so the person learns why the dialog has returned.
// lastFile_ is only compared with the record's address, never read through.
std::optional<std::string> QtDialogFront::fileDialogAnswer(const FileDialogRecord &record, int filterIndex) {
  if (lastFile_ == &record && record.refused.size() > refusalsSeen_)
    QMessageBox::warning(parent_, qs(record.request.title), qs(record.refused.back()));
  lastFile_ = &record;
  refusalsSeen_ = record.refused.size();

  QFileDialog dialog(parent_, qs(record.request.title), qs(record.request.folder));
  // The model asks before replacing a file, as it does for a script.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(record.request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept names that do not exist yet, so ExistingFile is used just for opening, and
  // there only when the request demands it.
  dialog.setFileMode(!record.request.save && record.request.fileMustExist ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
  QStringList filters;
  for (const FileFilter &f : record.filters) filters << qtFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: index 2 selects filters[1]. An index outside the list leaves Qt's
    // own choice.
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog.selectNameFilter(filters[filterIndex - 1]);
  }
  if (!record.request.name.empty()) dialog.selectFile(qs(record.request.name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "file cancel";
  // indexOf gives -1 for an unknown filter, which makes chosen 0, and the index passed in is
  // reported instead. The second filter gives 2.
  const int chosen = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return "file " + quotedAnswerWord(dialog.selectedFiles().front().toStdString()) + " " +
         std::to_string(chosen >= 1 ? chosen : filterIndex);
}

// The first call for a model id builds the window and later calls reuse it, so the dialog stays on
// screen between answers. dialogClosed() erases the entry, which destroys the window.
std::optional<std::string> QtDialogFront::dialogAnswer(const DialogModel &model) {
  std::unique_ptr<DclWindow> &dialog = dialogs_[model.id];
  if (!dialog) dialog = std::make_unique<DclWindow>(model, parent_);
  return dialog->nextAnswer(model);
}

void QtDialogFront::dialogClosed(const DialogModel &model) { dialogs_.erase(model.id); }

// Null before the first dialogAnswer() for the id and again after dialogClosed().
DclWindow *QtDialogFront::shown(int dialogId) const {
  const auto it = dialogs_.find(dialogId);
  return it == dialogs_.end() ? nullptr : it->second.get();
}

} // namespace host
