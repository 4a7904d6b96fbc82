// The formats dialog's state and its text form.
#include "launcher/formatsdialog.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace launcher {
namespace {

constexpr const char *kProduct = "Plenvo 2019 Zedide ";

// A label may begin with one blank, which would put the text lines out of step.
std::string label(const AssocFormat &row) { return row.label[0] == ' ' ? row.label + 1 : row.label; }

} // namespace

// The dialog keeps a reference, so the table must outlive it. Box i belongs to table row i in
// every method here, and an unregistered row starts enabled so that it can still be chosen.
FormatsDialog::FormatsDialog(AssocFormatTable &table) : table_(table) {
  for (size_t i = 0; i < kAssocFormatCount; ++i) {
    if (table_[i].isRegistered) {
      boxes_[i] = {true, false};
    } else {
      boxes_[i] = {InDefaultSet(table_[i]), true};
    }
  }
}

bool FormatsDialog::setBox(const std::string &extension, bool checked) {
  const AssocFormat *row = FindAssocFormat(table_, extension);
  if (row == nullptr) return false;
  // The row points into the table's own storage, so the pointer difference is its index and also
  // the index of its box.
  FormatBox &b = boxes_[size_t(row - table_.data())];
  if (!b.enabled) return false;
  b.checked = checked;
  return true;
}

// Flags are set here but not cleared, and registered rows are passed over because their boxes are
// disabled. RegisterCheckedFormats reads the flags afterwards.
bool FormatsDialog::apply() {
  bool any = false;
  for (size_t i = 0; i < kAssocFormatCount; ++i)
    if (boxes_[i].enabled && boxes_[i].checked) {
      table_[i].isChecked = 1;
      any = true;
    }
  return any;
}

std::string FormatsDialog::caption() const { return std::string("Assoclaunch : ") + kProduct; }

std::string FormatsDialog::text() const {
  return std::string("\r\nSelect image formats to open by association with:\r\n") + kProduct;
}

std::string FormatsDialog::aboutText() const {
  return "About Assoclaunch\n"
         "Assoclaunch, Version 1.0\n"
         "Opens raster files from the desktop in korvane.\n"
         "Registered per user through the desktop's MIME database.\n";
}

std::string FormatsDialog::shown() const {
  std::ostringstream out;
  out << caption() << "\n";
  // One pass per group puts the bitonal rows first while keeping table order within each group.
  for (const bool bitonal : {true, false}) {
    out << (bitonal ? "Bitonal Formats" : "Color Formats") << "\n";
    for (size_t i = 0; i < kAssocFormatCount; ++i) {
      // A row of the other group is left to the other pass. Below, extension + 1 drops the dot, so
      // ".bmp" shows as "bmp".
      if (table_[i].bitonal != bitonal) continue;
      out << "  [" << (boxes_[i].checked ? 'x' : ' ') << "] " << label(table_[i]) << " ("
          << (table_[i].extension + 1) << ")" << (boxes_[i].enabled ? "" : " registered") << "\n";
    }
  }
  std::string body = text();
  // Each replacement shortens the text by one character, so the search comes to an end.
  for (size_t at; (at = body.find("\r\n")) != std::string::npos;) body.replace(at, 2, "\n");
  // The text opens with a line break, which substr(1) drops.
  out << body.substr(1) << "\n";
  return out.str();
}

DialogEnd RunFormatsDialog(FormatsDialog &dialog, std::istream &in, std::ostream &out) {
  out << dialog.shown();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, key, value;
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "accept") {
      dialog.apply();
      return DialogEnd::Applied;
    }
    if (word == "cancel") return DialogEnd::Cancelled;
    if (word == "about") {
      out << dialog.aboutText();
    } else if (word == "tile" && words >> key >> value && (value == "0" || value == "1")) {
      if (!dialog.setBox(key, value == "1")) out << "ignored: " << line << "\n";
    } else {
      // Unknown words land here, and so does a tile line that lacks a value or has one other than
      // 0 or 1, such as "tile bmp yes". The line is echoed and reading goes on.
      out << "ignored: " << line << "\n";
    }
  }
  // Input that ends without "accept" leaves the table as it was, because tile lines change just
  // the boxes.
  return DialogEnd::Cancelled;
}

} // namespace launcher
