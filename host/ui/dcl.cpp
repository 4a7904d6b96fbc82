// The DCL parser: a lexer over the text, a reader of raw definitions (each
// tile names the prototype it derives from), then an expansion that turns
// every reference into a plain tile of a built-in type. Expansion is where
// hostile files would blow up (cycles, prototypes doubling at each level), so
// it carries the depth and tile-count limits.
#include "host/ui/dcl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "host/ui/dclbase.h"

namespace host {

// Searching from the back is what lets later attributes win: expansion appends a prototype's
// attributes first and the tile's own after them, so the tile's value is met first. The pointer
// refers into the attributes vector and dies with any change to it.
const DclValue* DclTile::attribute(std::string_view name) const {
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

// A number comes back as it was written and a boolean as "true" or "false". An absent attribute
// and an empty string look the same here; use attribute() to tell them apart.
std::string DclTile::text(std::string_view name) const {
  const DclValue* v = attribute(name);
  return v ? v->text : std::string();
}

bool DclTile::isCluster() const { return isDclClusterType(type); }

const DclDialog* DclFile::dialog(std::string_view name) const {
  for (const DclDialog& d : dialogs)
    if (d.name == name) return &d;
  return nullptr;
}

std::string DclError::text() const {
  return file + ":" + std::to_string(line) + ": " + message;
}

namespace {

struct Token {
  enum class Kind { End, Name, String, Number, Punct };
  Kind kind = Kind::End;
  std::string text;
  double number = 0;
  int line = 1;
};

// A raw tile: what the file wrote, before prototypes are expanded.
struct RawTile {
  std::string base; // the type or prototype it derives from
  std::vector<std::pair<std::string, DclValue>> attributes;
  std::vector<RawTile> children;
  int line = 0;
};

struct RawDefinition {
  std::string name;
  RawTile tile;
};

// Works with one token of lookahead. token_ is the current, not yet consumed token: body() and
// readValue() start on their first token and leave token_ on the one after their construct. A
// false return means error_ is filled and parsing must stop. The text and the file name are only
// referenced, so both must outlive the parser.
class Parser {
public:
  Parser(std::string_view text, const std::string& file, DclError& error)
      : text_(text), file_(file), error_(error) {}

  // Empty text, or text holding just comments, succeeds with no definitions. After a failure, out
  // still holds the definitions completed before it.
  bool parse(std::vector<RawDefinition>& out) {
    if (!next()) return false;
    while (token_.kind != Token::Kind::End) {
      if (token_.kind != Token::Kind::Name) return fail("a definition name was expected");
      RawDefinition def;
      def.name = token_.text;
      def.tile.line = token_.line;
      if (!next()) return false;
      if (!expect(":")) return false;
      if (token_.kind != Token::Kind::Name) return fail("a tile type was expected after ':'");
      def.tile.base = token_.text;
      if (!next()) return false;
      if (!body(def.tile, 1)) return false;
      // The definition itself is counted after its body, whose tiles add() has already counted in
      // the same total.
      if (++count_ > kDclMaxTiles) return fail("too many tiles");
      out.push_back(std::move(def));
    }
    return true;
  }

private:
  bool fail(const std::string& message, int line = 0) {
    error_.file = file_;
    error_.line = line ? line : token_.line;
    error_.message = message;
    return false;
  }

  // Reading text[0] relies on next() giving each Punct token exactly one character.
  bool isPunct(char c) const { return token_.kind == Token::Kind::Punct && token_.text[0] == c; }

  bool expect(const char* punct) {
    if (!isPunct(punct[0])) return fail(std::string("'") + punct + "' was expected");
    return next();
  }

  // { attribute = value; ... : type { ... } name; ... }
  bool body(RawTile& tile, int depth) {
    // A definition's own body is depth 1, so 32 nested levels of braces pass and the 33rd fails.
    // This bounds the recursion between nested bodies.
    if (depth > kDclMaxDepth) return fail("tiles are nested too deeply");
    if (!expect("{")) return false;
    while (!isPunct('}')) {
      // Reported at the line where the tile began, since the end of the file would not show which
      // brace is open.
      if (token_.kind == Token::Kind::End) return fail("the file ends inside a tile", tile.line);
      if (isPunct(':')) {
        RawTile child;
        child.line = token_.line;
        if (!next()) return false;
        if (token_.kind != Token::Kind::Name) return fail("a tile type was expected after ':'");
        child.base = token_.text;
        if (!next()) return false;
        // ": type;" is a child without a body. A child with a body ends at its brace, and a ';'
        // after that brace is an error.
        if (isPunct(';')) {
          if (!next()) return false;
        } else if (!body(child, depth + 1)) {
          return false;
        }
        if (!add(tile, std::move(child))) return false;
      } else if (token_.kind == Token::Kind::Name) {
        // The name and line are saved before next() overwrites token_. Only the following token
        // tells "width = 10;", an attribute, from "ok_button;", a child that uses a prototype
        // unchanged.
        std::string name = token_.text;
        int line = token_.line;
        if (!next()) return false;
        if (isPunct('=')) {
          if (!next()) return false;
          DclValue value;
          if (!readValue(value)) return false;
          // Attributes are not part of count_, so they need their own cap for each tile. The total
          // over the whole file is checked later, in Expander::expand().
          if (tile.attributes.size() >= kDclMaxTiles) return fail("too many attributes");
          tile.attributes.emplace_back(std::move(name), std::move(value));
          if (!expect(";")) return false;
        } else if (isPunct(';')) {
          RawTile child;
          child.base = std::move(name);
          child.line = line;
          if (!add(tile, std::move(child))) return false;
          if (!next()) return false;
        } else {
          return fail("'=' or ';' was expected after '" + name + "'");
        }
      } else {
        return fail("an attribute or a tile was expected");
      }
    }
    return next();
  }

  // count_ is never reset, so the limit covers the whole text, not one parent.
  bool add(RawTile& parent, RawTile child) {
    if (++count_ > kDclMaxTiles) return fail("too many tiles", child.line);
    parent.children.push_back(std::move(child));
    return true;
  }

  bool readValue(DclValue& value) {
    switch (token_.kind) {
    case Token::Kind::String:
      value.kind = DclValue::Kind::String;
      value.text = token_.text;
      break;
    case Token::Kind::Number:
      value.kind = DclValue::Kind::Number;
      value.text = token_.text;
      value.number = token_.number;
      break;
    case Token::Kind::Name:
      // Only the bare words become booleans; a quoted "true" stays a String, and code that tests
      // for Kind::Boolean will not see it as set.
      if (token_.text == "true" || token_.text == "false") {
        value.kind = DclValue::Kind::Boolean;
        value.flag = token_.text == "true";
      } else {
        value.kind = DclValue::Kind::Name;
      }
      value.text = token_.text;
      break;
    default:
      return fail("a value was expected");
    }
    return next();
  }

  // Lexer.
  bool next() {
    // Spaces are skipped before token_ is reset, and the new token gets its line before it is
    // read, so a failure inside it reports the right line. At the end of the text token_ stays a
    // default End token, and further calls give End again.
    if (!skipSpace()) return false;
    token_ = Token{};
    token_.line = line_;
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_];
    if (isNameStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
      if (pos_ - start > kDclMaxText) return fail("a name is too long");
      token_.kind = Token::Kind::Name;
      token_.text.assign(text_.substr(start, pos_ - start));
      return true;
    }
    if (c == '"') return readString();
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return readNumber();
    if (c == '{' || c == '}' || c == ':' || c == ';' || c == '=') {
      token_.kind = Token::Kind::Punct;
      token_.text = std::string(1, c);
      ++pos_;
      return true;
    }
    if (c == '@') return fail("@include is not supported: a dialog file must stand alone");
    return fail(std::string("unexpected character '") + printable(c) + "'");
  }

  static std::string printable(char c) {
    // Through unsigned char, byte 0xe9 prints as \xe9; where char is signed, it would otherwise be
    // widened to a negative int and print as \xffffffe9, cut short by the buffer.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return std::string(1, c);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
    return buffer;
  }

  static bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

  // Line counting happens only here, which is enough because no other token may span a raw
  // newline. A lone '/' ends the loop and is then refused by next() as an unexpected character.
  bool skipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        int start = line_;
        pos_ += 2;
        while (pos_ < text_.size() && !(text_[pos_] == '*' && pos_ + 1 < text_.size() &&
                                        text_[pos_ + 1] == '/')) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= text_.size()) return fail("a comment is not closed", start);
        pos_ += 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool readString() {
    ++pos_;
    std::string s;
    while (true) {
      // A raw newline ends the string as an error, so a forgotten quote is reported on its own
      // line instead of swallowing the lines below.
      if (pos_ >= text_.size() || text_[pos_] == '\n') return fail("a string is not closed");
      char c = text_[pos_++];
      // Tested before escapes are decoded, so \" adds a quote to the string instead of closing it.
      if (c == '"') break;
      if (c == '\\') {
        if (pos_ >= text_.size()) return fail("a string is not closed");
        char e = text_[pos_++];
        switch (e) {
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case 'r': c = '\r'; break;
        case '"': case '\\': c = e; break;
        default: return fail(std::string("unknown escape '\\") + printable(e) + "' in a string");
        }
      }
      // The length counts decoded bytes, so \n costs one, and a string of exactly kDclMaxText
      // bytes is accepted.
      if (s.size() >= kDclMaxText) return fail("a string is too long");
      s.push_back(c);
    }
    token_.kind = Token::Kind::String;
    token_.text = std::move(s);
    return true;
  }

  // Accepts an optional sign, digits on at least one side of the point, and an optional exponent:
  // "5.", ".5" and "-1e3" are numbers, "-" and "." are not.
  bool readNumber() {
    std::size_t start = pos_;
    if (text_[pos_] == '-' || text_[pos_] == '+') ++pos_;
    bool digits = false;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, digits = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, digits = true;
    }
    if (digits && pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      std::size_t mark = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
      bool exp = false;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, exp = true;
      // An 'e' without exponent digits is given back: "12e" reads as the number 12 followed by the
      // name "e".
      if (!exp) pos_ = mark;
    }
    if (!digits) return fail("a number was expected");
    if (pos_ - start > kDclMaxText) return fail("a number is too long");
    std::string s(text_.substr(start, pos_ - start));
    token_.kind = Token::Kind::Number;
    token_.text = s;
    // strtod reports a range error through errno but does not clear it on success, so an old
    // ERANGE would reject a good number. With it cleared, 1e999 is refused and 12 passes.
    errno = 0;
    token_.number = std::strtod(s.c_str(), nullptr);
    if (errno == ERANGE) return fail("the number " + s + " is out of range");
    return true;
  }

  std::string_view text_;
  const std::string& file_;
  DclError& error_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t count_ = 0;
  Token token_;
};

// Expands raw definitions into plain tiles. Prototypes come from the file's
// own definitions first, then from the built-in ones.
class Expander {
public:
  // The maps, the definitions they point to, the file name and the error are held by reference or
  // pointer and must outlive the expander.
  Expander(const std::map<std::string, const RawDefinition*>& own,
           const std::map<std::string, const RawDefinition*>& builtin, const std::string& file,
           DclError& error)
      : own_(own), builtin_(builtin), file_(file), error_(error) {}

  // Recurses down to the built-in type, then fills out on the way back, each level adding its
  // attributes and children. For cancel_button that gives type button, then fixed_width, width and
  // alignment from retirement_button, then label, key and is_cancel.
  bool expand(const RawTile& raw, DclTile& out, int depth) {
    // Cycles are not detected as such: with "a : b {}" and "b : a {}" each step adds one to the
    // depth until it passes 32.
    if (depth > kDclMaxDepth) return fail("tiles are nested too deeply (or a prototype uses itself)", raw.line);
    if (++count_ > kDclMaxTiles) return fail("too many tiles once prototypes are expanded", raw.line);
    if (isDclBuiltinType(raw.base)) {
      out.type = raw.base;
    } else {
      const RawDefinition* proto = lookup(raw.base);
      if (!proto) return fail("unknown tile type '" + raw.base + "'", raw.line);
      if (!expand(proto->tile, out, depth + 1)) return false;
    }
    // Replaces the line left by the prototype, so errors and callers see where the tile is used,
    // not where its prototype was written.
    out.line = raw.line;
    // Added before the copy, so an oversized set of attributes is refused before it takes memory.
    // Tiles, prototype steps and attributes share this one budget.
    count_ += raw.attributes.size();
    if (count_ > kDclMaxTiles) return fail("too many attributes once prototypes are expanded", raw.line);
    for (const auto& a : raw.attributes) out.attributes.push_back(a);
    for (const RawTile& child : raw.children) {
      DclTile tile;
      if (!expand(child, tile, depth + 1)) return false;
      out.children.push_back(std::move(tile));
    }
    // Checked on the merged result, so children inherited from a prototype count as well.
    if (!out.children.empty() && !out.isCluster() && out.type != "dialog")
      return fail("a " + out.type + " cannot hold other tiles", raw.line);
    return true;
  }

private:
  // The file's own definition wins even inside built-in prototypes: a file that defines ok_button
  // also changes the button within ok_cancel.
  const RawDefinition* lookup(const std::string& name) const {
    auto it = own_.find(name);
    if (it != own_.end()) return it->second;
    it = builtin_.find(name);
    return it != builtin_.end() ? it->second : nullptr;
  }

  bool fail(const std::string& message, int line) {
    error_.file = file_;
    error_.line = line;
    error_.message = message;
    return false;
  }

  const std::map<std::string, const RawDefinition*>& own_;
  const std::map<std::string, const RawDefinition*>& builtin_;
  const std::string& file_;
  DclError& error_;
  std::size_t count_ = 0;
};

// The built-in prototypes, parsed once from their DCL text.
const std::vector<RawDefinition>& builtinDefinitions() {
  static const std::vector<RawDefinition> defs = [] {
    std::vector<RawDefinition> out;
    DclError error;
    // A named string, because the parser keeps a reference to it and a temporary would be gone
    // before parse() runs.
    std::string name = "<built-in>";
    Parser parser(kDclBaseText, name, error);
    if (!parser.parse(out)) std::abort(); // our own text: a fault here is a build fault
    return out;
  }();
  return defs;
}

// Follows the chain of bases in the same order as Expander::lookup(), so a definition based on
// another dialog definition is a dialog too. The bounded loop ends even on a cycle.
bool isDialog(const RawDefinition& def, const std::map<std::string, const RawDefinition*>& own,
              const std::map<std::string, const RawDefinition*>& builtin) {
  const RawTile* tile = &def.tile;
  for (int depth = 0; depth <= kDclMaxDepth; ++depth) {
    if (tile->base == "dialog") return true;
    if (isDclBuiltinType(tile->base)) return false;
    auto it = own.find(tile->base);
    if (it == own.end()) {
      it = builtin.find(tile->base);
      if (it == builtin.end()) return false;
    }
    tile = &it->second->tile;
  }
  return false;
}

} // namespace

// All definitions are read before any is expanded, so a prototype may be used above the place
// where it is defined.
std::optional<DclFile> parseDcl(std::string_view text, const std::string& fileName, DclError& error) {
  std::vector<RawDefinition> raw;
  Parser parser(text, fileName, error);
  if (!parser.parse(raw)) return std::nullopt;

  std::map<std::string, const RawDefinition*> own, builtin;
  for (const RawDefinition& def : builtinDefinitions()) builtin[def.name] = &def;
  // The map keeps pointers into raw, so raw must not grow or be reordered from here on.
  for (const RawDefinition& def : raw) {
    // expand() tests for built-in types before it looks up names, so such a definition would be
    // silently ignored. Predefined prototypes such as ok_cancel are not built-in types and may be
    // replaced.
    if (isDclBuiltinType(def.name)) {
      error = {fileName, def.tile.line, "'" + def.name + "' is a built-in tile type and cannot be redefined"};
      return std::nullopt;
    }
    if (!own.emplace(def.name, &def).second) {
      error = {fileName, def.tile.line, "'" + def.name + "' is defined twice"};
      return std::nullopt;
    }
  }

  DclFile file;
  file.path = fileName;
  // One expander serves the whole file, so the limit applies to all definitions together. Unused
  // prototypes are expanded too, and a fault in one fails the file.
  Expander expander(own, builtin, fileName, error);
  for (const RawDefinition& def : raw) {
    DclTile tile;
    if (!expander.expand(def.tile, tile, 1)) return std::nullopt;
    tile.line = def.tile.line;
    if (isDialog(def, own, builtin))
      file.dialogs.push_back({def.name, std::move(tile)});
    else
      file.prototypes.emplace_back(def.name, std::move(tile));
  }
  return file;
}

std::optional<DclFile> readDclFile(const std::string& path, DclError& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    error = {path, 0, "cannot be read"};
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
    // Tested before appending, so the text never exceeds the limit, while a file of exactly
    // kDclMaxFile bytes is accepted.
    if (text.size() + n > kDclMaxFile) {
      error = {path, 0, "is too large for a dialog file"};
      return std::nullopt;
    }
    text.append(buffer, n);
  }
  // fread returns 0 both at the end and on a read error; without this test a partly read file
  // would be parsed as if complete.
  if (std::ferror(f.get())) {
    error = {path, 0, "cannot be read"};
    return std::nullopt;
  }
  return parseDcl(text, path, error);
}

// The pointers refer into root, which must outlive them unchanged.
std::vector<const DclTile*> flattenTiles(const DclTile& root) {
  std::vector<const DclTile*> out;
  std::vector<const DclTile*> stack{&root};
  while (!stack.empty()) {
    const DclTile* t = stack.back();
    stack.pop_back();
    out.push_back(t);
    // Children are pushed last to first so that the first is popped next: a root holding a (with
    // child b) and c comes out as root, a, b, c.
    for (auto it = t->children.rbegin(); it != t->children.rend(); ++it) stack.push_back(&*it);
  }
  return out;
}

} // namespace host
