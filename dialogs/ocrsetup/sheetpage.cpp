// A page's controls and the actions that reach its handlers.
#include "dialogs/ocrsetup/sheetpage.h"

namespace ocrsetup {

void SheetPage::activate() {
  // onInitDialog runs on the first activation only, so a page that comes back keeps what the user
  // changed in its controls; onSetActive runs each time, after that setup.
  if (!made_) {
    made_ = true;
    onInitDialog();
  }
  onSetActive();
}

const Control *SheetPage::control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

void SheetPage::add(int id, Control::Kind kind, const char *text) {
  Control c;
  c.kind = kind;
  c.text = text;
  controls_[id] = std::move(c);
}

void SheetPage::setTexts(std::initializer_list<std::pair<int, int>> pairs) {
  // An id without a caller's text keeps what the control already shows. Each text is copied before
  // the next is asked for, so a callback may reuse one buffer; at() throws for a control not yet
  // added.
  for (const auto &[textId, controlId] : pairs)
    if (const char *given = callerText(text_, textId)) controls_.at(controlId).text = given;
}

bool SheetPage::type(int id, const std::string &text) {
  const auto it = controls_.find(id);
  if (!made_ || it == controls_.end() || it->second.kind != Control::Kind::Edit) return false;
  it->second.text = text.substr(0, kEditLimit);
  // Text and focus are set before the handler runs, so it reads the new text and may move the
  // focus elsewhere.
  focus_ = id;
  editChanged(id);
  return true;
}

bool SheetPage::enter(int id) {
  const Control *c = control(id);
  if (!made_ || c == nullptr || c->kind != Control::Kind::Edit) return false;
  controls_.at(id).text += "\r\n";
  focus_ = id;
  editChanged(id);
  return true;
}

bool SheetPage::click(int id) {
  const auto it = controls_.find(id);
  if (!made_ || it == controls_.end()) return false;
  Control &c = it->second;
  switch (c.kind) {
  case Control::Kind::Check: c.value = c.value ? 0 : 1; return true;
  case Control::Kind::Radio:
    // A page holds at most one radio group.
    for (auto &[other, oc] : controls_)
      if (oc.kind == Control::Kind::Radio) oc.value = 0;
    // The group is already settled when clicked() runs, so a handler reading radioValue gets the
    // new choice.
    c.value = 1;
    clicked(id);
    return true;
  case Control::Kind::Button: clicked(id); return true;
  default: return false;
  }
}

bool SheetPage::select(int id, int line) {
  const auto it = controls_.find(id);
  if (!made_ || it == controls_.end() || it->second.kind != Control::Kind::List) return false;
  return it->second.list.select(line);
}

bool SheetPage::slide(int id, int position) {
  const auto it = controls_.find(id);
  if (!made_ || it == controls_.end() || it->second.kind != Control::Kind::Trackbar) return false;
  if (position < 0 || position > 100) return false;
  it->second.value = position;
  scrolled(id);
  return true;
}

int SheetPage::radioValue(int first, int count) const {
  // The buttons' ids must follow one another: first 1017 and count 2 cover 1017 and 1018.
  for (int i = 0; i < count; ++i)
    if (controls_.at(first + i).value) return i;
  return -1;
}

void SheetPage::setRadio(int first, int count, int value) {
  // A value outside 0 to count - 1 matches no button and clears the whole group.
  for (int i = 0; i < count; ++i) controls_.at(first + i).value = i == value ? 1 : 0;
}

bool SheetPage::ask(const SheetMessage &message) { return ui_.ask(resolveMessage(text_, message)); }

void SheetPage::warn(const SheetMessage &message) { ui_.warn(resolveMessage(text_, message)); }

} // namespace ocrsetup
