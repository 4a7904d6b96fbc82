// Group-code lists: the entget/entmake form of an object.
// One entry is a DXF group code with one value; points travel as a single
// Point3d under their first code (10, 11, ...) and references to objects as
// ObjectId (codes -1, -2, 330, 340 ...), as the host's list calls give them.
#pragma once

#include "host/core/geom.h"
#include "host/db/objectid.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace host {

using GroupValue = std::variant<std::monostate, std::int64_t, double, std::string, Point3d, ObjectId>;

struct Group {
  int code = 0;
  GroupValue value;

  Group() = default;
  Group(int c) : code(c) {}
  Group(int c, std::int64_t v) : code(c), value(v) {}
  Group(int c, int v) : code(c), value(std::int64_t{v}) {}
  Group(int c, double v) : code(c), value(v) {}
  Group(int c, std::string v) : code(c), value(std::move(v)) {}
  Group(int c, const char *v) : code(c), value(std::string(v)) {}
  Group(int c, Point3d v) : code(c), value(v) {}
  Group(int c, ObjectId v) : code(c), value(v) {}

  bool isInt() const { return std::holds_alternative<std::int64_t>(value); }
  bool isReal() const { return std::holds_alternative<double>(value); }
  bool isString() const { return std::holds_alternative<std::string>(value); }
  bool isPoint() const { return std::holds_alternative<Point3d>(value); }
  bool isId() const { return std::holds_alternative<ObjectId>(value); }

  // The value, or the given fallback when it holds another kind. asReal
  // accepts an integer too, since lists written by hand mix them.
  std::int64_t asInt(std::int64_t fallback = 0) const;
  double asReal(double fallback = 0) const;
  const std::string &asString() const; // empty when not a string
  Point3d asPoint(Point3d fallback = {}) const;
  ObjectId asId() const;

  friend bool operator==(const Group &, const Group &) = default;
};

using GroupList = std::vector<Group>;

// The first group with this code, or nullptr.
const Group *findGroup(const GroupList &list, int code);
Group *findGroup(GroupList &list, int code);

} // namespace host
