// System variables: the fresh-drawing table, typed reads and guarded sets.
#include "host/db/sysvars.h"

#include "host/db/database.h"
#include "host/db/names.h"

namespace host {

namespace {

// Holds the system variables in a map filled from a constant table of defaults, and looks each
// name up through upperName. Both set and setInternal end in store, which converts the value to
// the variable's kind, checks names of records and tells the database before and after the change;
// only set refuses read-only variables. The typed getters read through info and fall back when the
// kind does not fit. restore goes past all of this and writes the value directly.
struct Default {
  const char *name;
  SysVarValue value;
  bool readOnly;
  bool saved;
};

using I = std::int64_t;
// These name the last two columns of the table, read-only first and saved second. The type of a
// default also fixes the variable's kind, because store converts later values to it: 0.0 makes a
// real, I{0} an integer.
constexpr bool RO = true, RW = false, SAVED = true, SESSION = false;

// A fresh metric drawing: A3 limits, millimetre units, 2.5 text.
const Default kDefaults[] = {
    {"ACADVER", std::string("15.0"), RO, SESSION},
    {"ANGBASE", 0.0, RW, SAVED},
    {"ANGDIR", I{0}, RW, SAVED},
    {"APBOX", I{0}, RW, SESSION},
    {"APERTURE", I{10}, RW, SESSION},
    {"AUNITS", I{0}, RW, SAVED},
    {"AUPREC", I{0}, RW, SAVED},
    {"CECOLOR", std::string("BYLAYER"), RW, SAVED},
    {"CELTSCALE", 1.0, RW, SAVED},
    {"CELTYPE", std::string("BYLAYER"), RW, SAVED},
    {"CELWEIGHT", I{-1}, RW, SAVED},
    {"CLAYER", std::string("0"), RW, SAVED},
    {"CMDACTIVE", I{0}, RO, SESSION},
    {"CMDDIA", I{1}, RW, SESSION},
    {"CMDECHO", I{1}, RW, SESSION},
    {"CVPORT", I{2}, RW, SAVED},
    {"DBMOD", I{0}, RO, SESSION},
    {"DIMSCALE", 1.0, RW, SAVED},
    {"DIMSTYLE", std::string("STANDARD"), RO, SAVED},
    {"DWGNAME", std::string("Drawing1.dwg"), RO, SESSION},
    {"DWGPREFIX", std::string(""), RO, SESSION},
    {"ELEVATION", 0.0, RW, SAVED},
    {"EXPERT", I{0}, RW, SESSION},
    {"EXTMAX", Point3d{-1e20, -1e20, -1e20}, RO, SAVED},
    {"EXTMIN", Point3d{1e20, 1e20, 1e20}, RO, SAVED},
    {"FILEDIA", I{1}, RW, SESSION},
    {"FILLETRAD", 0.0, RW, SAVED},
    {"FILLMODE", I{1}, RW, SAVED},
    {"FONTALT", std::string("simplex.shx"), RW, SESSION},
    {"HIGHLIGHT", I{1}, RW, SESSION},
    {"IMAGEFRAME", I{1}, RW, SESSION},
    {"INSBASE", Point3d{}, RW, SAVED},
    {"INSUNITS", I{4}, RW, SAVED},
    {"LIMMAX", Point2d{420, 297}, RW, SAVED},
    {"LIMMIN", Point2d{0, 0}, RW, SAVED},
    {"LTSCALE", 1.0, RW, SAVED},
    {"LUNITS", I{2}, RW, SAVED},
    {"LUPREC", I{4}, RW, SAVED},
    {"MEASUREMENT", I{1}, RW, SAVED},
    {"MIRRTEXT", I{0}, RW, SAVED},
    {"ORTHOMODE", I{0}, RW, SAVED},
    {"OSMODE", I{4133}, RW, SESSION},
    {"PDMODE", I{0}, RW, SAVED},
    {"PDSIZE", 0.0, RW, SAVED},
    {"PICKBOX", I{3}, RW, SESSION},
    {"PLINEWID", 0.0, RW, SAVED},
    {"PSLTSCALE", I{1}, RW, SAVED},
    {"SCREENSIZE", Point2d{1024, 768}, RO, SESSION},
    {"SNAPMODE", I{0}, RW, SAVED},
    {"SORTENTS", I{127}, RW, SESSION},
    {"TEXTFILL", I{1}, RW, SESSION},
    {"TEXTSIZE", 2.5, RW, SAVED},
    {"TEXTSTYLE", std::string("Standard"), RW, SAVED},
    {"THICKNESS", 0.0, RW, SAVED},
    {"TILEMODE", I{1}, RW, SAVED},
    {"UCSORG", Point3d{}, RO, SAVED},
    {"UCSXDIR", Point3d{1, 0, 0}, RO, SAVED},
    {"UCSYDIR", Point3d{0, 1, 0}, RO, SAVED},
    {"USERI1", I{0}, RW, SAVED},
    {"USERR1", 0.0, RW, SAVED},
    {"USERS1", std::string(""), RW, SESSION},
    {"VIEWCTR", Point3d{210, 148.5, 0}, RO, SAVED},
    {"VIEWSIZE", 297.0, RO, SAVED},
    {"WRITESTAT", I{1}, RO, SESSION},
};

// The value converted to the variable's kind: reals take integers, points
// take points of the other dimension. False when the kinds do not meet.
bool convert(const SysVarValue &to, const SysVarValue &from, SysVarValue *out) {
  // Equal indexes mean the same alternative of the variant, so no conversion is needed.
  if (to.index() == from.index()) {
    *out = from;
    return true;
  }
  // Widening goes one way: 3 for a real variable becomes 3.0, but 3.0 for an integer variable
  // falls through to false.
  if (std::holds_alternative<double>(to) && std::holds_alternative<std::int64_t>(from)) {
    *out = double(std::get<std::int64_t>(from));
    return true;
  }
  if (std::holds_alternative<Point2d>(to) && std::holds_alternative<Point3d>(from)) {
    // The z is dropped without an error: (420, 297, 5) becomes (420, 297).
    auto p = std::get<Point3d>(from);
    *out = Point2d{p.x, p.y};
    return true;
  }
  if (std::holds_alternative<Point3d>(to) && std::holds_alternative<Point2d>(from)) {
    auto p = std::get<Point2d>(from);
    *out = Point3d{p.x, p.y, 0};
    return true;
  }
  // Strings are not parsed, so "5" for an integer variable ends here.
  return false;
}

} // namespace

SysVars::SysVars(Database *db) : db_(db) {
  // The key is the name as the table spells it, so a new entry must be in upper case or lookups
  // will miss it.
  for (const Default &d : kDefaults) vars_[d.name] = SysVarInfo{d.name, d.value, d.readOnly, d.saved};
}

bool SysVars::has(const std::string &name) const { return vars_.count(upperName(name)) != 0; }

const SysVarInfo *SysVars::info(const std::string &name) const {
  auto it = vars_.find(upperName(name));
  // The pointer leads into the map, whose nodes do not move; a later set shows through it.
  return it == vars_.end() ? nullptr : &it->second;
}

Es SysVars::get(const std::string &name, SysVarValue *out) const {
  const SysVarInfo *v = info(name);
  // An unknown name leaves *out untouched.
  if (!v) return Es::KeyNotFound;
  *out = v->value;
  return Es::Ok;
}

Es SysVars::set(const std::string &name, const SysVarValue &value) {
  auto it = vars_.find(upperName(name));
  if (it == vars_.end()) return Es::KeyNotFound;
  // Checked here and not in store, because setInternal shares store and has to get past it.
  if (it->second.readOnly) return Es::ReadOnly;
  return store(it->second, value);
}

Es SysVars::setInternal(const std::string &name, const SysVarValue &value) {
  auto it = vars_.find(upperName(name));
  if (it == vars_.end()) return Es::KeyNotFound;
  return store(it->second, value);
}

// Names that must name an existing record; the record's own spelling is kept.
static Es checkRecordName(const Database *db, const std::string &var, const std::string &value) {
  // Without a database there are no tables to look in, so any name passes.
  if (!db) return Es::Ok;
  if (var == "CLAYER") return db->hasRecord(TableKind::Layer, value) ? Es::Ok : Es::KeyNotFound;
  if (var == "TEXTSTYLE") return db->hasRecord(TableKind::Style, value) ? Es::Ok : Es::KeyNotFound;
  if (var == "CELTYPE") return db->hasRecord(TableKind::Linetype, value) ? Es::Ok : Es::KeyNotFound;
  return Es::Ok;
}

Es SysVars::store(SysVarInfo &var, const SysVarValue &value) {
  SysVarValue converted;
  // The current value serves as the pattern for the kind. A failed conversion returns before
  // anything is changed or reported.
  if (!convert(var.value, value, &converted)) return Es::WrongType;
  if (auto *s = std::get_if<std::string>(&converted))
    if (Es es = checkRecordName(db_, var.name, *s); es != Es::Ok) return es;
  // Compared after conversion, so setting a real that holds 1.0 to the integer 1 is no change, and
  // the database hears nothing.
  if (converted == var.value) return Es::Ok;
  // Must run before the assignment, since it hands over the old value; sysVarChanged follows it so
  // that the new value is already in place.
  if (db_) db_->noteSysVarChange(var.name, var.value);
  var.value = std::move(converted);
  if (db_) db_->sysVarChanged(var.name);
  return Es::Ok;
}

std::int64_t SysVars::getInt(const std::string &name, std::int64_t fallback) const {
  const SysVarInfo *v = info(name);
  // A real is not truncated to an integer; it gives the fallback.
  auto *i = v ? std::get_if<std::int64_t>(&v->value) : nullptr;
  return i ? *i : fallback;
}

double SysVars::getReal(const std::string &name, double fallback) const {
  const SysVarInfo *v = info(name);
  if (!v) return fallback;
  if (auto *d = std::get_if<double>(&v->value)) return *d;
  // Integer variables can be read as reals, matching what convert accepts.
  if (auto *i = std::get_if<std::int64_t>(&v->value)) return double(*i);
  return fallback;
}

std::string SysVars::getString(const std::string &name) const {
  const SysVarInfo *v = info(name);
  // An empty result can mean an unknown name, another kind or a value that is really empty; use
  // get to tell them apart.
  auto *s = v ? std::get_if<std::string>(&v->value) : nullptr;
  return s ? *s : std::string();
}

Point3d SysVars::getPoint(const std::string &name) const {
  const SysVarInfo *v = info(name);
  if (!v) return {};
  if (auto *p = std::get_if<Point3d>(&v->value)) return *p;
  // LIMMAX at (420, 297) reads as (420, 297, 0).
  if (auto *p = std::get_if<Point2d>(&v->value)) return {p->x, p->y, 0};
  return {};
}

std::vector<const SysVarInfo *> SysVars::all() const {
  std::vector<const SysVarInfo *> out;
  // The map's key order gives the name order. The pointers belong to this object and must not
  // outlive it.
  for (const auto &[name, v] : vars_) out.push_back(&v);
  return out;
}

// Undo puts a value back without the checks a user's set goes through.
void SysVars::restore(const std::string &name, SysVarValue &&value) {
  // An unknown name is ignored, and the kind is not checked, so the caller must pass a value that
  // the variable held before.
  auto it = vars_.find(upperName(name));
  if (it != vars_.end()) it->second.value = std::move(value);
}

} // namespace host
