// The save: the file's sections in order, and the groups every object shares.
#include "host/dxf/dxf.h"

#include "host/db/entity.h"
#include "host/db/names.h"
#include "host/db/sysvars.h"
#include "host/dxf/codes.h"
#include "host/dxf/encoding.h"
#include "host/dxf/error.h"
#include "host/dxf/pairreader.h"
#include "host/dxf/writecontext.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace host::dxf {

namespace {

// Header variables whose group code is not the one their value type suggests.
const std::map<std::string, int> kHeaderCodes = {
    {"CLAYER", 8},      {"CELTYPE", 6},    {"TEXTSTYLE", 7},  {"DIMSTYLE", 2},  {"UCSNAME", 2},
    {"CMLSTYLE", 2},    {"DIMTXSTY", 7},   {"DWGCODEPAGE", 3}, {"CECOLOR", 62}, {"CELWEIGHT", 370},
    {"CEPSNTYPE", 380}, {"ENDCAPS", 280},  {"JOINSTYLE", 280}, {"DIMASSOC", 280}, {"LWDISPLAY", 290},
    {"XEDIT", 290},     {"PSTYLEMODE", 290}, {"EXTNAMES", 290}, {"PROXYGRAPHICS", 70}, {"INSUNITS", 70},
};

} // namespace

void writeText(WriteContext &c, int code, const std::string &utf8) {
  std::string s = encodeText(utf8);
  // Replaced one for one, so a CR LF pair becomes two spaces.
  for (char &ch : s)
    if (ch == '\n' || ch == '\r') ch = ' ';
  // Measured after encoding, because the limit is on the bytes in the file and encoding can change
  // their number. The throw ends the whole save: writeDxf turns it into its error text.
  if (s.size() > MAX_VALUE_BYTES)
    throw DxfError(0, "a text of group code " + std::to_string(code) + " is longer than a file line may be");
  c.out.text(code, s);
}

// The type held by the value picks the branch, then the kind of the group code decides how a
// number is written. An integer 3 under a real code goes out as a real, and a double 2.6 under an
// integer code is rounded to 3.
void writeGroup(WriteContext &c, const Group &g, bool point2d) {
  const ValueKind kind = kindOf(g.code);
  if (const auto *i = std::get_if<std::int64_t>(&g.value)) {
    if (kind == ValueKind::Real) c.out.real(g.code, static_cast<double>(*i));
    else if (kind == ValueKind::Handle) c.out.handle(g.code, static_cast<uint64_t>(*i));
    else c.out.integer(g.code, *i);
  } else if (const auto *d = std::get_if<double>(&g.value)) {
    // Non-finite values are sent to real() even under an integer code, since llround has no
    // meaningful result for them.
    if (kind == ValueKind::Real) c.out.real(g.code, *d);
    else if (!std::isfinite(*d)) c.out.real(g.code, *d); // refused there
    else c.out.integer(g.code, std::llround(*d));
  } else if (const auto *s = std::get_if<std::string>(&g.value)) {
    writeText(c, g.code, *s);
  } else if (const auto *p = std::get_if<Point3d>(&g.value)) {
    if (point2d) c.out.point2d(g.code, *p);
    else c.out.point(g.code, *p);
  } else if (const auto *id = std::get_if<ObjectId>(&g.value)) {
    c.out.handle(g.code, c.ref(*id));
  }
}

// `obj` may be null, for an object that has a handle but no database object behind it; the reactor
// and dictionary groups are then left out.
void writeObjectStart(WriteContext &c, const char *type, uint64_t handle, const DbObject *obj, uint64_t owner) {
  c.out.text(0, type);
  // The string_view makes this a comparison of characters; comparing the bare pointers would not.
  c.out.handle(std::string_view(type) == "DIMSTYLE" ? 105 : 5, handle);
  if (obj) {
    std::vector<uint64_t> reactors;
    // Filtered into a list first, so that the braces are not opened around nothing when no reactor
    // is in the file.
    for (ObjectId r : obj->persistentReactors())
      if (c.isWritten(r)) reactors.push_back(r.value);
    if (!reactors.empty()) {
      c.out.text(102, "{ACAD_REACTORS");
      for (uint64_t r : reactors) c.out.handle(330, r);
      c.out.text(102, "}");
    }
    if (c.isWritten(obj->extensionDictionary())) {
      c.out.text(102, "{ACAD_XDICTIONARY");
      c.out.handle(360, obj->extensionDictionary().value);
      c.out.text(102, "}");
    }
  }
  // Must stay outside the braces: a 330 inside {ACAD_REACTORS is a reactor, while this one is the
  // owner.
  c.out.handle(330, owner);
}

void writeXdata(WriteContext &c, const DbObject &obj) {
  for (const XdataEntry &x : obj.xdata()) {
    writeText(c, 1001, x.app);
    for (const Group &g : x.groups) writeGroup(c, g, false);
  }
}

// Call it after every other section has taken its handles, because the seed is read from
// c.nextHandle here. The three variables written by hand are skipped in the loop so that they
// don't appear twice.
void writeHeader(WriteContext &c) {
  c.out.text(0, "SECTION");
  c.out.text(2, "HEADER");
  c.out.text(9, "$ACADVER");
  c.out.text(1, "AC1015");
  c.out.text(9, "$DWGCODEPAGE");
  c.out.text(3, "ANSI_1252");
  c.out.text(9, "$HANDSEED");
  c.out.handle(5, c.nextHandle);
  for (const SysVarInfo *v : c.db.sysVars().all()) {
    if (!v->saved || v->name == "ACADVER" || v->name == "DWGCODEPAGE" || v->name == "HANDSEED") continue;
    const auto special = kHeaderCodes.find(v->name);
    c.out.text(9, "$" + v->name);
    if (v->name == "CECOLOR") {
      // Kept as a word by the database, a colour number in the file.
      const auto *word = std::get_if<std::string>(&v->value);
      // A value that is not a string counts as BYLAYER, 256. BYBLOCK gives 0, and a word such as
      // "5" gives 5.
      c.out.integer(62, !word || sameName(*word, "BYLAYER") ? 256 : sameName(*word, "BYBLOCK") ? 0 : std::atoi(word->c_str()));
    } else if (const auto *i = std::get_if<std::int64_t>(&v->value)) {
      // 200 fits 16 bits and gets code 70; 40000 does not and gets 90.
      int code = *i >= -32768 && *i <= 32767 ? 70 : 90;
      // A code from the table replaces that choice, except that a Bool code is used only for 0 or
      // 1. A variable listed under such a code but holding 2 stays with 70.
      if (special != kHeaderCodes.end() && (kindOf(special->second) != ValueKind::Bool || *i == 0 || *i == 1))
        code = special->second;
      c.out.integer(code, *i);
    } else if (const auto *d = std::get_if<double>(&v->value)) {
      c.out.real(40, *d);
    } else if (const auto *s = std::get_if<std::string>(&v->value)) {
      writeText(c, special != kHeaderCodes.end() ? special->second : 1, *s);
    } else if (const auto *p2 = std::get_if<Point2d>(&v->value)) {
      c.out.point2d(10, Point3d{p2->x, p2->y, 0});
    } else if (const auto *p3 = std::get_if<Point3d>(&v->value)) {
      c.out.point(10, *p3);
    }
  }
  c.out.text(0, "ENDSEC");
}

void writeClasses(WriteContext &c) {
  // The classes of the objects this writer can produce; a reader needs them
  // to know an image is an entity and the image objects are objects.
  static const struct {
    // Written below as groups 1, 2, 3, 90 and 281, in the order of the fields.
    const char *name, *cppName, *app;
    int flags, isEntity;
  } classes[] = {
      {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0},
      {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0},
      {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, 0},
      {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, 0},
      {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0},
      {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0},
      {"IMAGE", "AcDbRasterImage", "ISM", 2175, 1},
  };
  c.out.text(0, "SECTION");
  c.out.text(2, "CLASSES");
  for (const auto &k : classes) {
    c.out.text(0, "CLASS");
    c.out.text(1, k.name);
    c.out.text(2, k.cppName);
    c.out.text(3, k.app);
    c.out.integer(90, k.flags);
    c.out.integer(280, 0);
    c.out.integer(281, k.isEntity);
  }
  c.out.text(0, "ENDSEC");
}

// The body is built in its own string before the header, because the header's seed depends on how
// many handles the body used up. `*out` is assigned only on success; a DxfError leaves it
// untouched and fills `error` if one was given.
bool writeDxf(const Database &db, std::string *out, std::string *error) {
  std::string text;
  PairWriter pairs(&text);
  WriteContext c{db, pairs};
  uint64_t maxId = 0;
  // Made-up handles start above the highest id, so they can't collide with objects that use their
  // id as handle. With a highest id of 47 the layouts and their dictionary take 48, 49 and 50, and
  // the body goes on from 51.
  for (ObjectId id : db.allIds()) maxId = std::max(maxId, id.value);
  c.nextHandle = maxId + 1;
  try {
    // Handles of made-up objects are fixed before the header names the seed.
    c.modelLayout = c.newHandle();
    c.paperLayout = c.newHandle();
    c.layoutDictionary = c.newHandle();
    std::string body;
    PairWriter bodyPairs(&body);
    WriteContext b{db, bodyPairs, c.nextHandle, {}, c.modelLayout, c.paperLayout, c.layoutDictionary};
    // Has to run before the sections: ref and isWritten look in this set, and while it is empty
    // every reference would be written as 0.
    collectWritten(b);
    writeClasses(b);
    writeTables(b);
    writeBlocksAndEntities(b);
    writeObjects(b);
    b.out.text(0, "EOF");
    // Brings back the counter the body advanced, so the seed lies above every handle given out.
    c.nextHandle = b.nextHandle;
    writeHeader(c);
    text += body;
  } catch (const DxfError &e) {
    if (error) *error = e.what();
    return false;
  }
  *out = std::move(text);
  return true;
}

} // namespace host::dxf
