// List lines and their selection, and the numbers of the pages' texts, read
// and written in the C locale whatever the process's.
#include "dialogs/ocrsetup/controls.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>

namespace ocrsetup {

bool ListBox::select(int line) {
  if (line < -1 || line >= size()) return false;
  selected_ = line;
  return true;
}

// A position outside the list appends.
void ListBox::insert(int at, std::string line) {
  if (at < 0 || at > size()) at = size();
  lines_.insert(lines_.begin() + at, std::move(line));
  if (selected_ >= at) ++selected_;
}

void ListBox::erase(int line) {
  if (line < 0 || line >= size()) return;
  lines_.erase(lines_.begin() + line);
  if (selected_ == line) selected_ = -1;
  else if (selected_ > line) --selected_;
}

void ListBox::replace(int line, std::string text) {
  if (line < 0 || line >= size()) return;
  // Erase and insert cancel out for a selection further down: with 3 selected, replacing 1 takes
  // it to 2 and back to 3.
  erase(line);
  insert(line, std::move(text));
}

void ListBox::clear() {
  lines_.clear();
  selected_ = -1;
}

// Compares case-sensitively; an empty prefix matches the first line, so callers with nothing to
// look for must check beforehand.
int ListBox::findPrefix(const std::string &prefix) const {
  for (int i = 0; i < size(); ++i)
    if (lines_[i].compare(0, prefix.size(), prefix) == 0) return i;
  return -1;
}

namespace {

// Past the leading blanks and a '+' (which the number readers below refuse).
std::string_view numberStart(const std::string &text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::string_view rest(text.data() + i, text.size() - i);
  // The '+' goes only when no second sign follows: "+5" reads as 5, while "+-5" keeps its plus and
  // is refused.
  if (rest.size() > 1 && rest[0] == '+' && rest[1] != '-' && rest[1] != '+') rest.remove_prefix(1);
  return rest;
}

} // namespace

std::optional<int> readInt(const std::string &text) {
  const std::string_view s = numberStart(text);
  int value = 0;
  // Reading stops at the first character that does not fit, so "12x" gives 12; no digits, or a
  // number too large for int, gives nullopt.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<double> readDouble(const std::string &text) {
  const std::string_view s = numberStart(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string intText(int value) { return std::to_string(value); }

std::string fixedText(double value) {
  // Room for the longest double: 309 digits before the point, a sign, the point and six decimals
  // make 317 characters.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

bool endsWithEnter(const std::string &text) {
  return text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

std::string currentFolder() {
  char folder[PATH_MAX];
  // getcwd returns null when the folder is gone or its path does not fit the buffer.
  return getcwd(folder, sizeof folder) ? std::string(folder) : std::string("/");
}

} // namespace ocrsetup
