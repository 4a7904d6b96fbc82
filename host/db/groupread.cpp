// Typed reading of a group list with the first refusal kept.
#include "host/db/groupread.h"

#include <climits>
#include <cmath>

namespace host {

// Turns variant-typed groups into plain C++ values and remembers only the first thing that went
// wrong. A fetch by code looks its group up with find and hands it to the matching At method,
// which checks the kind and sends a mismatch through wrongKind to fail. Later fetches still run
// after a refusal, so a caller can make a whole run of them and test ok() once. An out value
// changes only when its read succeeds, so defaults set beforehand survive absent groups.
bool groupInt(const Group &g, int &out) {
  const auto *v = std::get_if<std::int64_t>(&g.value);
  if (!v || *v < INT_MIN || *v > INT_MAX) return false;
  out = static_cast<int>(*v);
  return true;
}

bool groupReal(const Group &g, double &out) {
  if (const auto *d = std::get_if<double>(&g.value)) {
    // Infinity and NaN stop here. A NaN would slip past range tests written as x < low || x >
    // high, since both comparisons are false.
    if (!std::isfinite(*d)) return false;
    out = *d;
    return true;
  }
  if (const auto *i = std::get_if<std::int64_t>(&g.value)) {
    out = static_cast<double>(*i);
    return true;
  }
  return false;
}

bool GroupReader::fail(const std::string &reason) {
  // The type prefix and colon make the stored text non-empty even for an empty argument, which
  // ok() relies on.
  if (reason_.empty()) reason_ = std::string(type_) + ": " + reason;
  return false;
}

const Group *GroupReader::find(int code, bool required) {
  // Later groups with the same code are ignored, so readers of repeating codes walk list()
  // instead.
  for (const Group &g : list_)
    if (g.code == code) return &g;
  if (required) fail("group " + std::to_string(code) + " is missing");
  return nullptr;
}

bool GroupReader::wrongKind(const Group &g, const char *wanted) {
  return fail("group " + std::to_string(g.code) + " must hold " + wanted);
}

bool GroupReader::realAt(const Group &g, double &out) {
  return groupReal(g, out) || wrongKind(g, "a finite real");
}

bool GroupReader::integerAt(const Group &g, int &out) {
  return groupInt(g, out) || wrongKind(g, "an integer");
}

bool GroupReader::pointAt(const Group &g, Point3d &out) {
  const auto *p = std::get_if<Point3d>(&g.value);
  if (!p || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
    return wrongKind(g, "a finite point");
  out = *p;
  return true;
}

bool GroupReader::textAt(const Group &g, std::string &out) {
  const auto *s = std::get_if<std::string>(&g.value);
  if (!s) return wrongKind(g, "a string");
  out = *s;
  return true;
}

bool GroupReader::idAt(const Group &g, ObjectId &out) {
  const auto *id = std::get_if<ObjectId>(&g.value);
  if (!id) return wrongKind(g, "an object id");
  out = *id;
  return true;
}

bool GroupReader::real(int code, double &out, bool required) {
  const Group *g = find(code, required);
  return g && realAt(*g, out);
}

bool GroupReader::integer(int code, int &out, bool required) {
  const Group *g = find(code, required);
  return g && integerAt(*g, out);
}

bool GroupReader::flag(int code, bool &out) {
  int v = 0;
  // An absent group is no refusal here; out just keeps its value.
  if (!integer(code, v)) return false;
  out = v != 0;
  return true;
}

bool GroupReader::text(int code, std::string &out, bool required) {
  const Group *g = find(code, required);
  return g && textAt(*g, out);
}

bool GroupReader::point(int code, Point3d &out, bool required) {
  const Group *g = find(code, required);
  return g && pointAt(*g, out);
}

bool GroupReader::vector(int code, Vector3d &out, bool required) {
  Point3d p;
  if (!point(code, p, required)) return false;
  out = {p.x, p.y, p.z};
  return true;
}

bool GroupReader::id(int code, ObjectId &out, bool required) {
  const Group *g = find(code, required);
  return g && idAt(*g, out);
}

} // namespace host
