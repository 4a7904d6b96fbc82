// A DCL dialog drawn from its tile model: rows and columns as layouts, boxed
// clusters as group boxes, and each tile as its widget. Every click or edit
// becomes the answer a script would give ("tile KEY VALUE REASON", "accept",
// "cancel"); the runtime carries it out and the dialog is drawn again from
// the model, so callbacks that set tiles show at once.
#pragma once

#include <QDialog>

#include <map>
#include <optional>
#include <string>

class QEventLoop;

namespace host {

struct DialogModel;
struct TileModel;

class DclWindow : public QDialog {
  Q_OBJECT
public:
  DclWindow(const DialogModel &model, QWidget *parent);

  // Shows the model as it stands and waits for the person's next action.
  std::optional<std::string> nextAnswer(const DialogModel &model);
  // The widget of a tile (tests click it).
  QWidget *tileWidget(const std::string &key) const;

protected:
  void reject() override;

private:
  QWidget *build(const DialogModel &model, int index);
  void sync(const DialogModel &model);
  void answer(std::string text);

  std::map<std::string, QWidget *> widgets_;
  std::optional<std::string> pending_;
  QEventLoop *loop_ = nullptr;
  bool syncing_ = false;
};

} // namespace host
