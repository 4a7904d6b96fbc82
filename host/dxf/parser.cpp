// Sections of the file into FileObjects. Nothing here trusts a count the
// file announces: every loop ends at a marker pair or at the end of the
// data, whichever comes first.
#include "host/dxf/parsedfile.h"

#include "host/dxf/encoding.h"
#include "host/dxf/error.h"
#include "host/dxf/pairreader.h"

#include <charconv>
#include <unordered_map>

namespace host::dxf {

namespace {

// Reads a whole DXF text into a ParsedFile by recursive descent over code/value pairs. run()
// demands the HEADER section first, because the version found there decides how later text is
// decoded, and then hands each section to its reader. The section readers share readObject, which
// collects pairs up to the next group 0 and leaves that pair for its caller, and group(), which
// turns one or more pairs into a single value. The reader position, the decoding flag, the place
// named in errors and the handles seen so far are shared state. Malformed structure ends the parse
// with a DxfError.
bool isPointStart(int code) {
  return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || (code >= 210 && code <= 213) ||
         (code >= 1010 && code <= 1013);
}

// Hexadecimal digits without a prefix, for error messages; 255 gives "ff".
std::string handleText(uint64_t h) {
  char buf[20];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, h, 16);
  (void)ec;
  return std::string(buf, end);
}

class Parser {
public:
  explicit Parser(std::string_view data) : r_(data) {}

  // Good for one call per Parser: it consumes the pairs and moves the result out at the end.
  ParsedFile run() {
    Pair p = take();
    expectSection(p);
    const std::string first(trimmed(take(2).text));
    if (first != "HEADER")
      throw DxfError(p.line, "the file has no HEADER section first: only the 2000 format (AC1015) and later are read");
    readHeader();
    while (true) {
      p = take();
      // Reading stops here, so whatever follows the EOF pair is not looked at.
      if (p.code == 0 && trimmed(p.text) == "EOF") break;
      expectSection(p);
      const Pair name = take(2);
      const std::string section(trimmed(name.text));
      if (section == "TABLES") readTables();
      else if (section == "BLOCKS") readBlocks();
      else if (section == "ENTITIES") readEntities(&file_.entities, nullptr);
      else if (section == "OBJECTS") readEntities(&file_.objects, nullptr);
      else skipSection(section);
    }
    return std::move(file_);
  }

private:
  // Drops trailing blanks and tabs only; leading ones stay and make a keyword comparison fail. The
  // result is a view into the same data.
  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  // The next pair, comments skipped; the end of the data is an error here.
  Pair take() {
    // Pairs with code 999 are comments. The error names the last line read and the section from
    // where_, so a section reader sets where_ before it takes pairs.
    Pair p;
    do {
      if (!r_.next(&p)) throw DxfError(r_.linesRead(), "the file ends early (truncated?): " + where_);
    } while (p.code == 999);
    return p;
  }
  Pair take(int code) {
    Pair p = take();
    if (p.code != code)
      throw DxfError(p.line, "group code " + std::to_string(code) + " expected, found " + std::to_string(p.code));
    return p;
  }
  bool peek(Pair *p) {
    // Comments are consumed here, so the take() that follows a successful peek returns exactly the
    // pair that was seen.
    while (r_.peek(p)) {
      if (p->code != 999) return true;
      r_.next(p);
    }
    return false;
  }

  void expectSection(const Pair &p) {
    if (p.code != 0 || trimmed(p.text) != "SECTION")
      throw DxfError(p.line, "SECTION expected, found group " + std::to_string(p.code) + " \"" +
                                 std::string(p.text.substr(0, 40)) + "\"");
  }

  // utf8_ stays false until checkVersion has run, so text read before that is decoded as for the
  // older versions.
  std::string text(std::string_view raw) const { return decodeText(raw, utf8_); }

  void readHeader() {
    where_ = "in the HEADER section";
    int end = 0;
    while (true) {
      Pair p = take();
      if (p.code == 0) {
        if (trimmed(p.text) != "ENDSEC") throw DxfError(p.line, "ENDSEC expected at the end of the HEADER section");
        end = p.line;
        break;
      }
      if (p.code != 9) throw DxfError(p.line, "a header variable ($NAME under group 9) expected");
      HeaderVariable v;
      v.line = p.line;
      const std::string_view name = trimmed(p.text);
      if (name.size() < 2 || name[0] != '$') throw DxfError(p.line, "header variable names start with $");
      v.name = std::string(name.substr(1));
      // A variable's values run up to the next name (9) or the closing group 0. The empty type
      // keeps group() from joining text pieces as it does for MTEXT.
      Pair q;
      while (peek(&q) && q.code != 0 && q.code != 9) v.values.push_back(group(take(), "", nullptr));
      // Checked before the next variable is read, since the version sets the decoding of the
      // strings that follow.
      if (v.name == "ACADVER") checkVersion(v);
      file_.header.push_back(std::move(v));
    }
    if (file_.version.empty())
      throw DxfError(end, "the header names no version ($ACADVER): only the 2000 format (AC1015) and later are read");
  }

  void checkVersion(const HeaderVariable &v) {
    // A variable without values gives an empty string, which fails the form test below and is
    // refused.
    const std::string s = v.values.empty() ? std::string() : v.values[0].asString();
    int number = 0;
    const bool form = s.size() == 6 && s.starts_with("AC") &&
                      std::from_chars(s.data() + 2, s.data() + 6, number).ptr == s.data() + 6;
    // The number must fill the last four places: "AC1015" gives 1015, while in "AC10x5" the
    // conversion stops at the x and the version is refused.
    if (!form) throw DxfError(v.line, "unknown DXF version \"" + s.substr(0, 20) + "\"");
    if (number < 1015)
      throw DxfError(v.line, "DXF version " + s + " is older than the 2000 format (AC1015), the oldest read");
    file_.version = s;
    // Files from AC1021 on hold their text as UTF-8; earlier ones use a code page.
    utf8_ = number >= 1021;
  }

  // Handles in a skipped section are not recorded, so they cannot clash with those of the sections
  // that are read.
  void skipSection(const std::string &name) {
    where_ = "in the " + name + " section";
    while (true) {
      Pair p = take();
      if (p.code == 0 && trimmed(p.text) == "ENDSEC") return;
    }
  }

  // A group of an object's list from a pair, a point taking the pairs of
  // its other coordinates.
  Group group(const Pair &p, std::string_view type, std::string *mtextChunks) {
    switch (p.kind) {
    case ValueKind::Real: {
      // Three pairs make one point: 10, 20, 30 with 1, 2, 3 become group 10 holding (1, 2, 3). If
      // code + 10 does not follow at once, the value stays a plain real.
      if (!isPointStart(p.code)) return Group(p.code, p.real);
      Pair q;
      if (!peek(&q) || q.code != p.code + 10) return Group(p.code, p.real);
      Point3d pt{p.real, take().real, 0};
      // A point without its third pair is two-dimensional and keeps z = 0.
      if (peek(&q) && q.code == p.code + 20) pt.z = take().real;
      return Group(p.code, pt);
    }
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Bool: return Group(p.code, p.integer);
    case ValueKind::Handle:
      // Own handles and sort keys are numbers; every other handle names an object.
      if (p.code == 5 || p.code == 105) return Group(p.code, static_cast<std::int64_t>(p.handle));
      return Group(p.code, ObjectId{p.handle});
    case ValueKind::Binary: return Group(p.code, std::string(p.text));
    default:
      if (mtextChunks && type == "MTEXT" && (p.code == 3 || p.code == 1)) {
        // Pieces of long contents are joined before decoding: an escape may span two.
        *mtextChunks += p.text;
        // Code -9999 marks a piece that is not complete yet; readObject drops such a group. The
        // pieces under 3 come first and the last one, under 1, releases the joined text.
        if (p.code == 3) return Group(-9999);
        std::string whole = text(*mtextChunks);
        mtextChunks->clear();
        return Group(1, std::move(whole));
      }
      return Group(p.code, text(p.text));
    }
  }

  void noteHandle(uint64_t handle, int line) {
    if (handle == 0) throw DxfError(line, "handle 0 names no object");
    // emplace leaves an existing entry alone, so the message can name the line where the handle
    // was first used.
    auto [it, fresh] = handles_.emplace(handle, line);
    if (!fresh)
      throw DxfError(line, "handle " + handleText(handle) + " is used twice (first on line " +
                               std::to_string(it->second) + ")");
  }

  // The object whose group 0 is `start`, up to the next group 0.
  FileObject readObject(const Pair &start) {
    FileObject o;
    o.type = std::string(trimmed(start.text));
    o.line = start.line;
    // Before the first subclass marker (100), 5 or 105 is the object's handle and the first 330
    // its owner. After the marker the same codes are ordinary data and go to the groups.
    bool marker = false, ownerSeen = false, inXdata = false;
    std::string chunks;
    Pair p;
    while (peek(&p) && p.code != 0) {
      p = take();
      if (!marker && o.handle == 0 && (p.code == 5 || p.code == 105) && p.kind == ValueKind::Handle) {
        o.handle = p.handle;
        noteHandle(o.handle, p.line);
      } else if (p.code == 102) {
        // Takes the whole braced group, so a 330 among the reactors never reaches the owner test
        // below.
        readControlGroup(o, p);
      } else if (p.code == 330 && !marker && !ownerSeen) {
        o.owner = p.handle;
        ownerSeen = true;
      } else if (p.code == 100) {
        marker = true;
      } else if (p.code == 1001) {
        inXdata = true;
        o.xdata.emplace_back(text(p.text), GroupList{});
      } else if (inXdata) {
        // Once 1001 has opened extended data, an ordinary group code arriving here means the
        // object is out of order.
        if (p.code < 1000)
          throw DxfError(p.line, "group code " + std::to_string(p.code) + " after the extended data of " + o.type);
        o.xdata.back().second.push_back(group(p, "", nullptr));
      } else {
        Group g = group(p, o.type, &chunks);
        if (g.code != -9999) o.groups.push_back(std::move(g));
      }
    }
    // Contents that had pieces under 3 but no closing 1 are still kept, as a group 1 at the end.
    if (!chunks.empty()) o.groups.emplace_back(1, text(chunks));
    return o;
  }

  // {ACAD_REACTORS ...}, {ACAD_XDICTIONARY ...} and an application's groups.
  void readControlGroup(FileObject &o, const Pair &open) {
    const std::string name(trimmed(open.text));
    if (name.empty() || name[0] != '{') throw DxfError(open.line, "102 group that does not open with {");
    // Must close with a "}" pair before the object ends. Pairs other than reactors and the
    // extension dictionary are read and dropped.
    while (true) {
      Pair p = take();
      if (p.code == 0) throw DxfError(open.line, "the group " + name + " is not closed");
      if (p.code == 102) {
        if (trimmed(p.text) != "}") throw DxfError(p.line, "the group " + name + " is not closed");
        return;
      }
      if (name == "{ACAD_REACTORS" && p.code == 330) o.reactors.push_back(p.handle);
      else if (name == "{ACAD_XDICTIONARY" && p.code == 360) o.extensionDictionary = p.handle;
    }
  }

  void readTables() {
    where_ = "in the TABLES section";
    while (true) {
      Pair p = take();
      if (p.code != 0) throw DxfError(p.line, "TABLE or ENDSEC expected");
      const std::string_view word = trimmed(p.text);
      if (word == "ENDSEC") return;
      if (word != "TABLE") throw DxfError(p.line, "TABLE or ENDSEC expected, found " + std::string(word.substr(0, 40)));
      // The TABLE pair is read like an object up to the first record, which also enters the
      // table's handle in the uniqueness check.
      FileObject head = readObject(p);
      FileTable t;
      t.handle = head.handle;
      if (const Group *n = findGroup(head.groups, 2)) t.name = n->asString();
      while (true) {
        Pair q = take();
        if (q.code != 0) throw DxfError(q.line, "a table record expected");
        if (trimmed(q.text) == "ENDTAB") break;
        if (trimmed(q.text) == "ENDSEC" || trimmed(q.text) == "TABLE")
          throw DxfError(q.line, "the table " + t.name + " has no ENDTAB");
        t.records.push_back(readObject(q));
      }
      file_.tables.push_back(std::move(t));
    }
  }

  void readBlocks() {
    where_ = "in the BLOCKS section";
    while (true) {
      Pair p = take();
      if (p.code != 0) throw DxfError(p.line, "BLOCK or ENDSEC expected");
      const std::string_view word = trimmed(p.text);
      if (word == "ENDSEC") return;
      if (word != "BLOCK") throw DxfError(p.line, "BLOCK or ENDSEC expected, found " + std::string(word.substr(0, 40)));
      FileBlock b;
      b.begin = readObject(p);
      // The BLOCK object goes along so that an error about a missing ENDBLK can name the line
      // where the block began.
      readEntities(&b.entities, &b.begin);
      file_.blocks.push_back(std::move(b));
    }
  }

  // Objects up to ENDSEC, or up to ENDBLK inside a block.
  void readEntities(std::vector<FileObject> *out, const FileObject *block) {
    // Inside a block where_ keeps the text set by readBlocks.
    if (!block) where_ = "before the end of a section";
    while (true) {
      Pair p = take();
      if (p.code != 0) throw DxfError(p.line, "group 0 expected");
      const std::string_view word = trimmed(p.text);
      if (block && word == "ENDBLK") {
        // The result is dropped, but the call moves past ENDBLK's own pairs and checks its handle
        // for duplicates.
        readObject(p);
        return;
      }
      if (word == "ENDSEC") {
        if (block) throw DxfError(block->line, "the block has no ENDBLK");
        return;
      }
      if (block && word == "BLOCK") throw DxfError(block->line, "the block has no ENDBLK");
      out->push_back(readObject(p));
    }
  }

  PairReader r_;
  ParsedFile file_;
  bool utf8_ = false;
  std::string where_ = "in the HEADER section";
  // Handle to the line where it was given, across the tables, blocks, entities and objects of the
  // file.
  std::unordered_map<uint64_t, int> handles_;
};

} // namespace

// A fresh Parser for each call, so no version or handle carries over from one file to the next.
ParsedFile parseDxf(std::string_view data) { return Parser(data).run(); }

} // namespace host::dxf
