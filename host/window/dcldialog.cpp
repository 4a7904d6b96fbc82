// Building and syncing a DCL dialog's widgets.
#include "host/window/dcldialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "host/render/colours.h"
#include "host/ui/dialogmodel.h"
#include "host/window/front.h"

namespace host {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

// Rows and columns, the dialog itself and any prototype that holds tiles
// (ok_cancel ...) lay out their children.
bool isCluster(const DialogModel &model, int index) {
  const std::string &type = model.tiles[size_t(index)].type;
  if (type == "dialog" || type.find("row") != std::string::npos || type.find("column") != std::string::npos)
    return true;
  // The scan starts after the tile itself, so it relies on children standing later in model.tiles
  // than their parent. build() relies on the same order.
  for (size_t i = size_t(index) + 1; i < model.tiles.size(); ++i)
    if (model.tiles[i].parent == index) return true;
  return false;
}

// Draws the tile's operations in list order over black, so later ones cover earlier ones. Sizes
// are raised to at least 1 because a painter cannot draw on an empty pixmap.
QPixmap imageOf(const TileModel &tile) {
  QPixmap pixmap(std::max(1, tile.width), std::max(1, tile.height));
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  for (const ImageOp &op : tile.image) {
    const Rgba c = aciColour(op.color);
    const QColor colour(c.r, c.g, c.b);
    // fillRect takes the last two numbers as width and height, while drawLine below takes them as
    // the end point. A fill of 10, 10, 5, 5 therefore covers 5 by 5 pixels from (10, 10).
    if (op.kind == ImageOp::Kind::Fill) painter.fillRect(op.x1, op.y1, op.x2, op.y2, colour);
    else {
      painter.setPen(colour);
      painter.drawLine(op.x1, op.y1, op.x2, op.y2);
    }
  }
  return pixmap;
}

} // namespace

// Starts build() at the tiles without a parent; build() reaches the rest by recursion. Values are
// not set here: sync() fills them in before the dialog is shown.
DclWindow::DclWindow(const DialogModel &model, QWidget *parent) : QDialog(parent) {
  setWindowTitle(qs(model.title));
  auto *layout = new QVBoxLayout(this);
  for (int i = 0; i < int(model.tiles.size()); ++i)
    if (model.tiles[size_t(i)].parent < 0)
      if (QWidget *w = build(model, i)) layout->addWidget(w);
}

// Makes the widget for one tile and, for a cluster, its children. It returns null for a tile that
// has nothing to show, and callers skip that. The handlers capture key by value because they run
// long after this call, and each one turns a Qt signal into an answer line.
QWidget *DclWindow::build(const DialogModel &model, int index) {
  const TileModel &tile = model.tiles[size_t(index)];
  const std::string &type = tile.type;
  const std::string key = tile.key;
  QWidget *widget = nullptr;
  // Tested before the named types, so a tile with children is laid out as a cluster whatever its
  // type is called.
  if (isCluster(model, index)) {
    QWidget *box = type.starts_with("boxed") ? new QGroupBox(qs(tile.label)) : new QWidget;
    QBoxLayout *layout = type.find("row") != std::string::npos || type == "ok_cancel" || type == "ok_only" ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                                               : new QVBoxLayout(box);
    // Plain clusters drop their margins so that nested rows and columns do not indent further at
    // each level; boxed ones keep theirs to clear the frame.
    if (!type.starts_with("boxed")) layout->setContentsMargins(0, 0, 0, 0);
    for (int i = index + 1; i < int(model.tiles.size()); ++i)
      if (model.tiles[size_t(i)].parent == index)
        if (QWidget *w = build(model, i)) layout->addWidget(w);
    widget = box;
  } else if (type == "button") {
    auto *b = new QPushButton(qs(tile.label));
    if (key == "accept") b->setDefault(true);
    // The keys accept and cancel are answers in themselves. Another key, say "pick", gives: tile
    // "pick".
    connect(b, &QPushButton::clicked, this, [this, key] {
      answer(key == "accept" || key == "cancel" ? key : "tile " + quotedAnswerWord(key));
    });
    widget = b;
  } else if (type == "toggle") {
    auto *c = new QCheckBox(qs(tile.label));
    // toggled also fires when sync() calls setChecked; answer() drops those signals while syncing_
    // is set.
    connect(c, &QCheckBox::toggled, this,
            [this, key](bool on) { answer("tile " + quotedAnswerWord(key) + (on ? " 1" : " 0")); });
    widget = c;
  } else if (type == "radio_button") {
    auto *r = new QRadioButton(qs(tile.label));
    // The checked state comes from the model through sync(). With Qt's own exclusion on,
    // setChecked(false) on the checked button would be ignored, and the widgets could differ from
    // the model.
    r->setAutoExclusive(false);
    connect(r, &QRadioButton::clicked, this, [this, key] { answer("tile " + quotedAnswerWord(key) + " 1"); });
    widget = r;
  } else if (type == "edit_box") {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!tile.label.empty()) layout->addWidget(new QLabel(qs(tile.label)));
    auto *e = new QLineEdit;
    e->setObjectName(qs(key));
    layout->addWidget(e, 1);
    // Fires on Enter or when the box loses focus, not on each letter. Key name with the text 5"
    // gives: tile "name" "5\"" 2.
    connect(e, &QLineEdit::editingFinished, this, [this, key, e] {
      answer("tile " + quotedAnswerWord(key) + " " + quotedAnswerWord(e->text().toStdString()) + " 2");
    });
    // The line edit is registered, not the row around it, because sync() finds its setter by the
    // widget's class. Returning here keeps the shared registration below from storing the row
    // instead.
    widgets_[key] = e;
    return row;
  } else if (type == "list_box") {
    auto *l = new QListWidget;
    connect(l, &QListWidget::currentRowChanged, this, [this, key](int row) {
      // Row -1 means no selection, as after the list is cleared, and is no answer.
      if (row >= 0) answer("tile " + quotedAnswerWord(key) + " " + std::to_string(row) + " 1");
    });
    connect(l, &QListWidget::itemDoubleClicked, this, [this, key, l](QListWidgetItem *) {
      answer("tile " + quotedAnswerWord(key) + " " + std::to_string(l->currentRow()) + " 4");
    });
    widget = l;
  } else if (type == "popup_list") {
    auto *c = new QComboBox;
    connect(c, &QComboBox::activated, this,
            [this, key](int row) { answer("tile " + quotedAnswerWord(key) + " " + std::to_string(row) + " 1"); });
    widget = c;
  } else if (type == "slider") {
    auto *s = new QSlider(Qt::Horizontal);
    // A drag gives one answer, with the value at which the handle is let go.
    connect(s, &QSlider::sliderReleased, this,
            [this, key, s] { answer("tile " + quotedAnswerWord(key) + " " + std::to_string(s->value()) + " 1"); });
    widget = s;
  } else if (type == "image" || type == "image_button") {
    if (type == "image_button") {
      auto *b = new QPushButton;
      connect(b, &QPushButton::clicked, this, [this, key] { answer("tile " + quotedAnswerWord(key)); });
      widget = b;
    } else {
      widget = new QLabel;
    }
  } else if (type == "text" || !tile.label.empty()) {
    // Other types fall back to a label. A tile with neither the type text nor a label leaves
    // widget null.
    widget = new QLabel(qs(tile.label));
  }
  if (widget && !key.empty()) widgets_[key] = widget;
  return widget;
}

// Copies the model's state into the registered widgets. Setters such as setChecked and
// setCurrentRow emit the same signals as a person's action, so syncing_ stays set throughout;
// otherwise a refresh would answer the dialog by itself.
void DclWindow::sync(const DialogModel &model) {
  syncing_ = true;
  if (!model.title.empty()) setWindowTitle(qs(model.title));
  for (const TileModel &tile : model.tiles) {
    const auto it = widgets_.find(tile.key);
    if (tile.key.empty() || it == widgets_.end()) continue;
    QWidget *w = it->second;
    w->setEnabled(tile.enabled);
    const QString value = qs(tile.value);
    // The widget's class picks the setter. Image tiles are told apart by type before the general
    // label case, since an image is a QLabel too; their static casts rely on build() having made a
    // QLabel for image and a QPushButton for image_button.
    if (auto *c = qobject_cast<QCheckBox *>(w)) c->setChecked(tile.value == "1");
    else if (auto *r = qobject_cast<QRadioButton *>(w)) r->setChecked(tile.value == "1");
    else if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(value);
    else if (auto *s = qobject_cast<QSlider *>(w)) s->setValue(value.toInt());
    else if (auto *l = qobject_cast<QListWidget *>(w)) {
      l->clear();
      for (const std::string &row : tile.list) l->addItem(qs(row));
      // The value may hold several row numbers separated by spaces; the first becomes the current
      // row, so "2 5" selects row 2. An empty value selects none.
      l->setCurrentRow(value.isEmpty() ? -1 : value.section(' ', 0, 0).toInt());
    } else if (auto *p = qobject_cast<QComboBox *>(w)) {
      p->clear();
      for (const std::string &row : tile.list) p->addItem(qs(row));
      p->setCurrentIndex(value.isEmpty() ? -1 : value.toInt());
    } else if (tile.type == "image") {
      static_cast<QLabel *>(w)->setPixmap(imageOf(tile));
    } else if (tile.type == "image_button") {
      auto *b = static_cast<QPushButton *>(w);
      b->setIcon(imageOf(tile));
      b->setIconSize(QSize(std::max(1, tile.width), std::max(1, tile.height)));
    } else if (auto *t = qobject_cast<QLabel *>(w); t && !tile.value.empty()) {
      // An empty value leaves the label text from build() in place.
      t->setText(value);
    }
    if (tile.key == model.focus) w->setFocus();
  }
  syncing_ = false;
}

// Keeps the action for nextAnswer() and ends its wait. If no loop is running, the text stays in
// pending_ and the next nextAnswer() returns it without waiting.
void DclWindow::answer(std::string text) {
  if (syncing_) return;
  pending_ = std::move(text);
  if (loop_) loop_->quit();
}

// Esc and the window's close button arrive here. The base class is not called, so the dialog stays
// up until its owner destroys it; the runtime first gets to act on the cancel.
void DclWindow::reject() { answer("cancel"); }

// Brings the widgets up to date, then blocks in a local event loop until answer() quits it. The
// result is empty if the loop ends with no answer given.
std::optional<std::string> DclWindow::nextAnswer(const DialogModel &model) {
  sync(model);
  setModal(true);
  show();
  raise();
  if (!pending_) {
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    // The loop lives on this stack frame, so the pointer must be cleared before answer() can run
    // again.
    loop_ = nullptr;
  }
  std::optional<std::string> out = std::move(pending_);
  // Moving from an optional leaves it engaged. Without the reset the next call would skip its wait
  // and return a leftover string.
  pending_.reset();
  return out;
}

QWidget *DclWindow::tileWidget(const std::string &key) const {
  const auto it = widgets_.find(key);
  return it == widgets_.end() ? nullptr : it->second;
}

} // namespace host
