// The controls a page is made of, as plain state: what each shows (a label's
// text, an edit's text, a list's lines and selection, a trackbar's position,
// a check or radio button's state), the numbers read and written the way
// the pages' texts hold them, and what a page needs of the screen around it
// (message boxes and the file-open dialog).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/ocrsetup/sheettexts.h"

namespace ocrsetup {

// The most characters an edit takes; typing beyond it is not taken.
inline constexpr std::size_t kEditLimit = 503;

// Lines kept in the order they are put at, with at most one selected.
class ListBox {
public:
  const std::vector<std::string> &lines() const { return lines_; }
  int size() const { return static_cast<int>(lines_.size()); }
  int selected() const { return selected_; }
  // -1 selects none; false for a line that is not there.
  bool select(int line);
  // The selection follows the line it was on.
  void insert(int at, std::string line);
  void append(std::string line) { insert(size(), std::move(line)); }
  void erase(int line);
  // The line taken out and put back at its place: it is no longer selected.
  void replace(int line, std::string text);
  void clear();
  // The first line beginning with prefix, -1 when none.
  int findPrefix(const std::string &prefix) const;

private:
  std::vector<std::string> lines_;
  int selected_ = -1;
};

struct Control {
  enum class Kind { Label, Group, Button, Check, Radio, Edit, List, Trackbar };
  Kind kind = Kind::Label;
  std::string text; // a label's, a button's, or an edit's content
  int value = 0; // a check or radio button's state, a trackbar's position
  ListBox list;
};

// A file-open dialog as a page asks for it.
struct FileChoice {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters; // (description, pattern)
  std::string defaultExt;
  std::string folder;
  bool mustExist = false;
};

// The screen around the pages: boxes and the file dialog.
class SheetUi {
public:
  virtual ~SheetUi() = default;
  // true for Yes.
  virtual bool ask(const ShownMessage &message) = 0;
  virtual void warn(const ShownMessage &message) = 0;
  // The path chosen, nullopt when the dialog was cancelled.
  virtual std::optional<std::string> chooseFile(const FileChoice &choice) = 0;
};

// A whole number as "%d" reads one: blanks, a sign, digits, anything after.
std::optional<int> readInt(const std::string &text);
// A number as "%lf" reads one.
std::optional<double> readDouble(const std::string &text);
std::string intText(int value);
// Six decimals, as "%f" writes.
std::string fixedText(double value);

// The text ends with the CR LF of Enter and holds more than that.
bool endsWithEnter(const std::string &text);

// The process's current folder, "/" when it cannot be read.
std::string currentFolder();

} // namespace ocrsetup
