// Typed reads of group values.
#include "host/db/groups.h"

namespace host {

// Reads a group's variant value as a wanted kind and finds groups by code, reporting no errors: a
// value of another kind yields the fallback, an empty string or a default id.
std::int64_t Group::asInt(std::int64_t fallback) const {
  if (auto *v = std::get_if<std::int64_t>(&value)) return *v;
  return fallback;
}

double Group::asReal(double fallback) const {
  if (auto *v = std::get_if<double>(&value)) return *v;
  if (auto *v = std::get_if<std::int64_t>(&value)) return double(*v);
  return fallback;
}

const std::string &Group::asString() const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string empty;
  if (auto *v = std::get_if<std::string>(&value)) return *v;
  return empty;
}

Point3d Group::asPoint(Point3d fallback) const {
  if (auto *v = std::get_if<Point3d>(&value)) return *v;
  return fallback;
}

ObjectId Group::asId() const {
  if (auto *v = std::get_if<ObjectId>(&value)) return *v;
  return {};
}

const Group *findGroup(const GroupList &list, int code) {
  for (const Group &g : list)
    if (g.code == code) return &g;
  return nullptr;
}

Group *findGroup(GroupList &list, int code) {
  for (Group &g : list)
    if (g.code == code) return &g;
  return nullptr;
}

} // namespace host
