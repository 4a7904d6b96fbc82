// What the four pages share: their controls by id, coming to the front and
// leaving it, and the user's actions (typing in an edit, Enter, a click, a
// list line selected, a trackbar moved) turned into the page's handlers.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "dialogs/ocrsetup/controls.h"

namespace ocrsetup {

class SheetPage {
public:
  SheetPage(promptTextFunc text, SheetUi &ui) : text_(text), ui_(ui) {}
  virtual ~SheetPage() = default;
  SheetPage(const SheetPage &) = delete;
  SheetPage &operator=(const SheetPage &) = delete;

  // The page's tab title and template caption.
  const std::string &title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  // The page comes to the front: made the first time, then activated.
  void activate();
  // The page leaves the front (another page, or OK).
  void deactivate() { onKillActive(); }
  bool made() const { return made_; }

  // The user's actions. false when the page has no such control or the
  // control cannot take it (a line that is not there, a position off the
  // trackbar). Typing replaces the edit's text, as a paste over all of it
  // would: digits-only edits take other characters that way too, so the
  // pages check what they read.
  bool type(int id, const std::string &text);
  bool enter(int id);
  bool click(int id);
  bool select(int id, int line);
  bool slide(int id, int position);

  const std::map<int, Control> &controls() const { return controls_; }
  const Control *control(int id) const;
  int focus() const { return focus_; }

protected:
  virtual void onInitDialog() = 0;
  virtual void onSetActive() {}
  virtual void onKillActive() {}
  // An edit's text changed.
  virtual void editChanged(int) {}
  // A button or radio button clicked (not a check box: it only toggles).
  virtual void clicked(int) {}
  virtual void scrolled(int) {}

  void add(int id, Control::Kind kind, const char *text = "");
  // The caller's texts, asked in the order given: (text id, control id).
  void setTexts(std::initializer_list<std::pair<int, int>> pairs);
  Control &at(int id) { return controls_.at(id); }
  std::string &edit(int id) { return controls_.at(id).text; }
  ListBox &list(int id) { return controls_.at(id).list; }
  void setFocus(int id) { focus_ = id; }
  // The radio group from first (as many buttons as count): the index of the
  // checked one, -1 for none; and the other way.
  int radioValue(int first, int count) const;
  void setRadio(int first, int count, int value);

  bool ask(const SheetMessage &message);
  void warn(const SheetMessage &message);

  promptTextFunc text_;
  SheetUi &ui_;

private:
  std::map<int, Control> controls_;
  std::string title_;
  int focus_ = 0;
  bool made_ = false;
};

} // namespace ocrsetup
