// The dialog-language (DCL) parse tree and its parser. A file holds dialog
// definitions and prototype tiles; a tile is a type, an optional key, its
// attributes and its children. Prototypes (ours, such as ok_cancel, and any
// the file defines) are expanded where they are used, so the runtime only
// ever sees plain tiles. The parser bounds nesting, counts and sizes so that
// any input ends in a tree or an error naming the file and line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

struct DclValue {
  enum class Kind { String, Number, Boolean, Name };
  Kind kind = Kind::String;
  std::string text; // the string, the number as written, true/false, or the name
  double number = 0;
  bool flag = false;
};

struct DclTile {
  std::string type; // "button", "row", "dialog" ...
  std::vector<std::pair<std::string, DclValue>> attributes; // in file order, later ones win
  std::vector<DclTile> children;
  int line = 0;

  const DclValue* attribute(std::string_view name) const;
  std::string text(std::string_view name) const; // a string or name attribute, "" when absent
  std::string key() const { return text("key"); }
  bool isCluster() const; // holds children laid out in a row or a column
};

struct DclDialog {
  std::string name;
  DclTile tile; // type "dialog"
};

struct DclFile {
  std::string path;
  std::vector<DclDialog> dialogs;
  std::vector<std::pair<std::string, DclTile>> prototypes; // the file's own, by name

  const DclDialog* dialog(std::string_view name) const;
};

struct DclError {
  std::string file;
  int line = 0;
  std::string message;
  std::string text() const; // "file:line: message"
};

// Limits that keep a hostile file from exhausting the stack or memory.
inline constexpr int kDclMaxDepth = 32;
inline constexpr std::size_t kDclMaxTiles = 20000;
inline constexpr std::size_t kDclMaxText = 4096;   // one string, name or number
inline constexpr std::size_t kDclMaxFile = 4 << 20; // bytes read from a file

// Parses DCL text. fileName only names the source in errors.
std::optional<DclFile> parseDcl(std::string_view text, const std::string& fileName, DclError& error);
// Reads and parses a file (an unreadable or oversized file is an error at line 0).
std::optional<DclFile> readDclFile(const std::string& path, DclError& error);

// Every tile of a dialog in layout order, parents before children.
std::vector<const DclTile*> flattenTiles(const DclTile& root);

} // namespace host
