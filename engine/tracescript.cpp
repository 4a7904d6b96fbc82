// Reading a call trace back: comment and blank lines are skipped, assignments
// go into zero-initialised record variables that keep their values from call
// to call (as the C statements would), vertex lines into the shared point
// array, and each call statement passes its record on once its counts have
// been checked against the points given.
#include "engine/tracescript.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/tracetable.h"

namespace {

// More vertices or warp pairs than any drawing needs; bounds the memory a
// script can ask for.
constexpr size_t kMaxPoints = size_t(1) << 20;

// Says how assign() treats a value. Field means the item's kind picks the parser and the value
// lands at the item's offset; the other roles serve lists and their counts, whose pointers a
// script cannot give and callWithRecord() fills in.
enum class Role : uint8_t {
  Field, VertexCount, VertexList, WidthList, WarpCount, SourceX, SourceY, DestX, DestY
};

struct Target {
  const TraceCommand* command;
  const TraceItem* item;
  Role role;
};

// A statement without its blanks, which carry no meaning in it.
std::string squeeze(std::string_view text) {
  std::string out;
  // Blanks inside quotes go too, which is why fileName() works on the raw line; dropping '\r' lets
  // lines that end in CR LF through.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r') out += c;
  return out;
}

// Assignment targets of every replayable command, keyed by the accessor
// expression without blanks.
const std::unordered_map<std::string, Target>& targets() {
  // Built once, on the first lookup. Commands that share a variable, such as REDIT_POINT and
  // REDIT_WIDTH, write the same keys and the later one wins; the result is the same, because
  // variable() goes by the variable's name and the shared items have equal offsets.
  static const auto table = [] {
    std::unordered_map<std::string, Target> map;
    for (const TraceCommand& c : traceCommands()) {
      if (!c.replayable) continue;
      for (const TraceItem& item : c.items) {
        switch (item.kind) {
          case TraceKind::Vertices: {
            const std::string expr = std::string("(&") + item.lhs + ")";
            // The item's text is the accessor prefix: for the polygon the key becomes
            // G_PGON_VERTCNT(&REDIT_POLYGON_POLY(&aHandlePolygon)), for the polyline it starts
            // with G_PLINE.
            map[squeeze(std::string(item.text) + "_VERTCNT" + expr)] = {&c, &item, Role::VertexCount};
            map[squeeze(std::string(item.text) + "_VERTLST" + expr)] = {&c, &item, Role::VertexList};
            break;
          }
          case TraceKind::Widths:
            map[squeeze(item.lhs)] = {&c, &item, Role::WidthList};
            break;
          case TraceKind::WarpPoints:
            for (const char* end : {"SOURCE", "DEST"})
              for (const char* axis : {"X", "Y"}) {
                // cVerts is matched as literal text, not as an index, so warp points are told
                // apart only by the order in which they come. The key is spelled without blanks
                // because it skips squeeze().
                const std::string key = std::string("G_") + axis + "POINT(REDIT_WARP_" + end +
                                        "_POINT((reditWarp*)&aHandleWarp,cVerts))";
                const bool source = end[0] == 'S', x = axis[0] == 'X';
                map[key] = {&c, &item,
                            source ? (x ? Role::SourceX : Role::SourceY) : (x ? Role::DestX : Role::DestY)};
              }
            break;
          default:
            // File names land here too, under Role::Field; fileName() finds them by this key. The
            // warp's count is picked out by its offset because setting it also empties the point
            // lists.
            map[squeeze(item.lhs)] = {&c, &item,
                                      c.code == REDIT_WARP && item.offset == offsetof(reditWarp, numberOfPoints)
                                          ? Role::WarpCount
                                          : Role::Field};
        }
      }
    }
    return map;
  }();
  return table;
}

const TraceCommand* commandNamed(std::string_view name) {
  for (const TraceCommand& c : traceCommands())
    if (name == c.name) return &c;
  return nullptr;
}

struct Variable {
  std::vector<std::max_align_t> storage;
  // Consulted for TraceCall::Hidden commands only, whose call statement does not name the record
  // they need.
  bool set = false;
  // Width lists are entered here as well. Only the offset is kept, because a pointer into points_
  // would dangle once the vector grows; callWithRecord() writes the real pointers.
  std::vector<uint32_t> boundLists;  // offsets of vertex lists set to &aPoints[0]
  char* bytes() { return reinterpret_cast<char*>(storage.data()); }
};

// Carries the whole state of one run: record variables, points, warp lists and widths persist from
// statement to statement, and run() stops at the first statement that fails.
class Reader {
 public:
  Reader(const traceScriptCall& call, traceScriptError* error) : call_(call), error_(error) {}

  bool run(std::string_view text) {
    int32_t number = 0;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (++number == std::numeric_limits<int32_t>::max()) return fail(number, "script too long");
      line_ = number;
      if (!statement(line)) return false;
    }
    return true;
  }

 private:
  bool fail(int32_t line, std::string message) {
    if (error_) *error_ = {line, std::move(message)};
    return false;
  }
  bool fail(std::string message) { return fail(line_, std::move(message)); }

  Variable& variable(const TraceCommand& c) {
    // Keyed by variable name, not command code, so REDIT_POINT and REDIT_WIDTH fill and pass the
    // same aHandlePoint record. std::map keeps the entry in place when others are added.
    Variable& v = variables_[c.variable];
    // Rounds up to whole units: a 40-byte record with 16-byte units needs (40 + 15) / 16 = 3.
    const size_t words = (c.size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    if (v.storage.size() < words) v.storage.resize(words);
    return v;
  }

  bool statement(std::string_view raw) {
    const std::string s = squeeze(raw);
    if (s.empty() || s.rfind("//", 0) == 0) return true;
    if (s.rfind("strcpy(", 0) == 0) return fileName(raw);
    if (s.rfind("RasterEdit(", 0) == 0) return callStatement(s);
    const size_t eq = s.find('=');
    if (eq == std::string::npos || s.back() != ';') return unknown(raw);
    // Cuts out both the '=' and the closing ';': "aLineWidths[2]=0.5;" has 19 characters and '='
    // at 14, so the value is the 3 characters from 15.
    const std::string lhs = s.substr(0, eq), value = s.substr(eq + 1, s.size() - eq - 2);
    if (lhs == "Unknowncommand") return unknownCommand(value);
    // Indexed targets are taken before the table lookup, because their index makes the text vary
    // and the table holds fixed keys only.
    if (lhs.rfind("G_XPOINT(&aPoints[", 0) == 0 || lhs.rfind("G_YPOINT(&aPoints[", 0) == 0)
      return point(lhs, value);
    if (lhs.rfind("aLineWidths[", 0) == 0) return width(lhs, value);
    const auto it = targets().find(lhs);
    if (it == targets().end()) return unknown(raw);
    return assign(it->second, value);
  }

  // A line that belongs to a command the replay cannot run says so; anything
  // else is not a statement of the trace.
  bool unknown(std::string_view raw) {
    const std::string s = squeeze(raw);
    for (const TraceCommand& c : traceCommands()) {
      if (c.replayable || !c.variable) continue;
      if (s.find(c.variable) != std::string::npos ||
          (c.code == REDIT_TEXT_ICR_INIT && s.rfind("orientations[", 0) == 0))
        return notReplayable(c);
    }
    return fail("not a statement of the call trace: \"" + std::string(raw.substr(0, 80)) + "\"");
  }

  bool notReplayable(const TraceCommand& c) {
    return fail(std::string(c.name) +
                " cannot be replayed: its results go to the CAD host or the text recogniser");
  }

  bool number(const std::string& text, double* out) {
    if (text.empty()) return fail("missing number");
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older value would be taken
    // for one.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (*end || end == text.c_str()) return fail("bad number \"" + text.substr(0, 40) + "\"");
    if (!std::isfinite(v) || errno == ERANGE) return fail("number out of range \"" + text.substr(0, 40) + "\"");
    *out = v;
    return true;
  }

  // Bounds are inclusive, and the range is tested on the 64-bit value before a caller narrows it.
  // Base 10 reads "010" as ten. On failure out is left alone.
  bool integer(const std::string& text, int64_t low, int64_t high, int64_t* out) {
    if (text.empty()) return fail("missing number");
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end || end == text.c_str()) return fail("bad whole number \"" + text.substr(0, 40) + "\"");
    if (errno == ERANGE || v < low || v > high)
      return fail("whole number out of range \"" + text.substr(0, 40) + "\"");
    *out = v;
    return true;
  }

  // Copies exactly sizeof(T) bytes, so T has to be the field's own type: that is why callers cast
  // to int32_t, int16_t or char first. A wider type would overwrite the neighbouring field.
  template <class T>
  void store(Variable& v, uint32_t offset, T value) {
    std::memcpy(v.bytes() + offset, &value, sizeof value);
    v.set = true;
  }

  bool assign(const Target& t, const std::string& value) {
    Variable& v = variable(*t.command);
    const TraceItem& item = *t.item;
    double real = 0;
    int64_t whole = 0;
    switch (t.role) {
      case Role::VertexCount:
        if (!integer(value, 0, std::numeric_limits<int32_t>::max(), &whole)) return false;
        // The G_PGON offset is used for G_PLINE items as well, which holds only while both keep
        // vertcnt in the same place. The count is compared with the points at the call, as points
        // may follow it.
        store(v, item.offset + uint32_t(offsetof(G_PGON, vertcnt)), int32_t(whole));
        return true;
      case Role::VertexList:
        if (value != "&aPoints[0]") return fail("a vertex list must be &aPoints[0]");
        if (std::find(v.boundLists.begin(), v.boundLists.end(), item.offset) == v.boundLists.end())
          v.boundLists.push_back(item.offset);
        v.set = true;
        return true;
      case Role::WidthList: {
        const auto bound = std::find(v.boundLists.begin(), v.boundLists.end(), item.offset);
        if (value == "&aLineWidths[0]") {
          if (bound == v.boundLists.end()) v.boundLists.push_back(item.offset);
        } else if (value == "NULL" || value == "0") {
          // Unbinding matters because the record outlives the call: without it a list from an
          // earlier contour would be passed again.
          if (bound != v.boundLists.end()) v.boundLists.erase(bound);
        } else {
          return fail("a width list must be &aLineWidths[0] or NULL");
        }
        v.set = true;
        return true;
      }
      case Role::WarpCount:
        if (!integer(value, 0, std::numeric_limits<int32_t>::max(), &whole)) return false;
        store(v, item.offset, int32_t(whole));
        // A new count starts a new set of pairs, so it has to come before them; points given
        // earlier are dropped.
        source_.clear();
        dest_.clear();
        return true;
      case Role::SourceX: case Role::DestX: {
        std::vector<G_POINT>& list = t.role == Role::SourceX ? source_ : dest_;
        if (!number(value, &real)) return false;
        if (list.size() >= kMaxPoints) return fail("too many warp points");
        // An x opens a point and a y completes the latest one in the same list, so source and
        // destination lines may alternate.
        list.push_back({real, 0});
        v.set = true;
        return true;
      }
      case Role::SourceY: case Role::DestY: {
        std::vector<G_POINT>& list = t.role == Role::SourceY ? source_ : dest_;
        if (list.empty()) return fail("a warp point's y comes before its x");
        return number(value, &list.back().y);
      }
      case Role::Field:
        break;
    }
    switch (item.kind) {
      case TraceKind::Real: case TraceKind::Angle:
        if (!number(value, &real)) return false;
        store(v, item.offset, real);
        return true;
      case TraceKind::Int:
        if (!integer(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &whole))
          return false;
        store(v, item.offset, int32_t(whole));
        return true;
      case TraceKind::Uint:
        if (!integer(value, 0, std::numeric_limits<uint32_t>::max(), &whole)) return false;
        store(v, item.offset, uint32_t(whole));
        return true;
      case TraceKind::Short:
        if (!integer(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), &whole))
          return false;
        store(v, item.offset, int16_t(whole));
        return true;
      case TraceKind::Char:
        if (value.size() == 3 && value.front() == '\'' && value.back() == '\'') {
          store(v, item.offset, value[1]);
          return true;
        }
        if (!integer(value, 0, 255, &whole)) return false;
        store(v, item.offset, char(static_cast<unsigned char>(whole)));
        return true;
      case TraceKind::Role: case TraceKind::Fixed:
        // The host's callbacks do not exist in a replay: the field is left null.
        if (value != item.text && value != "0" && value != "NULL")
          return fail("expected " + std::string(item.text) + ", 0 or NULL");
        store(v, item.offset, static_cast<void*>(nullptr));
        return true;
      default:
        return fail("not a statement of the call trace");
    }
  }

  bool point(const std::string& lhs, const std::string& value) {
    // G_XPOINT(&aPoints[N])
    const std::string digits = lhs.substr(18, lhs.size() >= 20 ? lhs.size() - 20 : 0);
    // The prefix has 18 characters and the closing "])" 2, so 21 is the least length with a digit:
    // "G_XPOINT(&aPoints[12])" has 22 and digits "12".
    if (lhs.size() < 21 || lhs.compare(lhs.size() - 2, 2, "])") != 0)
      return fail("bad point statement");
    int64_t index = 0;
    if (!integer(digits, 0, std::numeric_limits<int32_t>::max(), &index)) return false;
    // An index may rewrite a point or add the next one, but not leave a gap. With 3 points, 0 to 3
    // are accepted and 4 fails.
    if (size_t(index) > points_.size())
      return fail("point " + std::to_string(index) + " given before point " + std::to_string(points_.size()));
    if (size_t(index) >= kMaxPoints) return fail("too many points");
    double v = 0;
    if (!number(value, &v)) return false;
    if (size_t(index) == points_.size()) points_.push_back({0, 0});
    (lhs[2] == 'X' ? points_[size_t(index)].x : points_[size_t(index)].y) = v;
    return true;
  }

  // aLineWidths[N] = value; for N below the eight a width list holds.
  bool width(const std::string& lhs, const std::string& value) {
    if (lhs.size() < 14 || lhs.back() != ']') return fail("bad width statement");
    int64_t index = 0;
    if (!integer(lhs.substr(12, lhs.size() - 13), 0, kTraceWidthCount - 1, &index)) return false;
    return number(value, &widths_[size_t(index)]);
  }

  bool fileName(std::string_view raw) {
    const size_t open = raw.find('('), comma = raw.find(',');
    // The last quote on the line closes the name, so anything but ");" after it is refused, a
    // trailing comment included.
    const size_t first = raw.find('"'), last = raw.rfind('"');
    if (open == std::string_view::npos || comma == std::string_view::npos || first == std::string_view::npos ||
        first == last || comma > first || squeeze(raw.substr(last + 1)) != ");")
      return unknown(raw);
    const auto it = targets().find(squeeze(raw.substr(open + 1, comma - open - 1)));
    if (it == targets().end() || it->second.item->kind != TraceKind::FileName) return unknown(raw);
    std::string name;
    const std::string_view quoted = raw.substr(first + 1, last - first - 1);
    for (size_t i = 0; i < quoted.size(); ++i) {
      // Undoes escapeBackslashes(): a pair becomes one backslash, and a single one is an error and
      // not an escape.
      if (quoted[i] == '\\') {
        if (i + 1 >= quoted.size() || quoted[i + 1] != '\\')
          return fail("a backslash in a file name must be written twice");
        ++i;
      }
      if (quoted[i] == '\0') return fail("file name holds a NUL character");
      name += quoted[i];
    }
    if (name.size() >= REDIT_PATH_CHARS) return fail("file name longer than 255 characters");
    Variable& v = variable(*it->second.command);
    std::memcpy(v.bytes() + it->second.item->offset, name.c_str(), name.size() + 1);
    v.set = true;
    return true;
  }

  bool unknownCommand(const std::string& value) {
    int64_t code = 0;
    if (!integer(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &code))
      return false;
    if (const TraceCommand* c = traceCommand(int32_t(code)))
      return fail(std::to_string(code) + " is " + c->name + ", not an unknown command");
    call_(line_, int32_t(code), nullptr);
    return true;
  }

  bool callStatement(const std::string& s) {
    // "RasterEdit(" is 11 characters and ");" 2; the minimum of 13 keeps the length below from
    // wrapping.
    if (s.size() < 13 || s.compare(s.size() - 2, 2, ");") != 0) return fail("bad RasterEdit statement");
    const std::string inside = s.substr(11, s.size() - 13);
    const size_t comma = inside.find(',');
    const std::string name = inside.substr(0, comma);
    const std::string argument = comma == std::string::npos ? "" : inside.substr(comma + 1);
    const TraceCommand* c = commandNamed(name);
    if (!c) return fail("unknown command \"" + name.substr(0, 40) + "\"");
    // Silent commands are marked replayable in the table, so they need their own test.
    if (!c->replayable || c->call == TraceCall::Silent) return notReplayable(*c);
    switch (c->call) {
      case TraceCall::Variable:
        if (argument != std::string("&") + c->variable)
          return fail(std::string(c->name) + " takes &" + c->variable);
        // A record whose fields were not set is passed zeroed at first, which REDIT_STATUS relies
        // on because it has no fields to set.
        return callWithRecord(*c);
      case TraceCall::Hidden:
        if (argument != "NULL") return fail(std::string(c->name) + " takes NULL");
        if (!variable(*c).set)
          return fail(std::string(c->name) + " needs its record: set the fields of " + c->variable +
                      " first");
        return callWithRecord(*c);
      case TraceCall::OneArg:
        if (comma != std::string::npos) return fail(std::string(c->name) + " takes no record");
        break;
      default:
        if (argument != "NULL") return fail(std::string(c->name) + " takes NULL");
        break;
    }
    call_(line_, c->code, nullptr);
    return true;
  }

  // Fills in the list pointers at the last moment, when the vectors cannot grow any more before
  // the callee reads them; the record's pointers from an earlier call may be stale. The call is
  // not made if one check fails.
  bool callWithRecord(const TraceCommand& c) {
    Variable& v = variable(c);
    for (const TraceItem& item : c.items) {
      if (item.kind == TraceKind::Vertices) {
        auto* poly = reinterpret_cast<G_PGON*>(v.bytes() + item.offset);
        const int32_t count = G_PGON_VERTCNT(poly);
        bool bound = false;
        for (uint32_t offset : v.boundLists) bound |= offset == item.offset;
        if (count > 0 && !bound) return fail(std::string(c.name) + ": its vertex list was not set to &aPoints[0]");
        if (size_t(count) > points_.size())
          return fail(std::string(c.name) + ": " + std::to_string(count) + " vertices but only " +
                      std::to_string(points_.size()) + " points given");
        G_PGON_VERTLST(poly) = points_.empty() ? nullptr : points_.data();
      } else if (item.kind == TraceKind::Widths) {
        const bool bound = std::find(v.boundLists.begin(), v.boundLists.end(), item.offset) != v.boundLists.end();
        double* list = bound ? widths_.data() : nullptr;
        std::memcpy(v.bytes() + item.offset, &list, sizeof list);
      } else if (item.kind == TraceKind::WarpPoints) {
        auto* warp = reinterpret_cast<reditWarp*>(v.bytes());
        const size_t count = size_t(REDIT_WARP_NUMBER_OF_POINTS(warp));
        if (count > source_.size() || count > dest_.size())
          return fail("REDIT_WARP: " + std::to_string(count) + " point pairs but only " +
                      std::to_string(std::min(source_.size(), dest_.size())) + " given");
        warp->sourcePoints = source_.empty() ? nullptr : source_.data();
        warp->destPoints = dest_.empty() ? nullptr : dest_.data();
      }
    }
    // Whatever the callee writes into the record stays in the variable and is seen by later calls
    // with it.
    call_(line_, c.code, v.bytes());
    return true;
  }

  const traceScriptCall& call_;
  traceScriptError* error_;
  int32_t line_ = 0;
  std::map<std::string, Variable> variables_;
  // points_ is not cleared between calls: after a 5-point polygon a triangle rewrites 0 to 2, and
  // its count of 3 hides the rest.
  std::vector<G_POINT> points_, source_, dest_;
  std::array<double, kTraceWidthCount> widths_{};
};

}  // namespace

bool traceScriptRun(std::string_view text, const traceScriptCall& call, traceScriptError* error) {
  // A fresh reader per run, so no record or point carries over from one script to the next.
  Reader reader(call, error);
  return reader.run(text);
}
