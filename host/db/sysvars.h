// System variables by name: a typed table with the values a fresh drawing
// has. Names are case-insensitive. Setting a read-only variable is refused
// (RTREJ at the facade), a value of the wrong kind too (RTERROR); integers
// are taken for reals. Each variable says whether the drawing file saves it.
#pragma once

#include "host/core/geom.h"
#include "host/db/object.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace host {

struct Point2d {
  double x = 0, y = 0;
  friend bool operator==(Point2d, Point2d) = default;
};

// int (short and long alike), real, string, 2-D point, 3-D point.
using SysVarValue = std::variant<std::int64_t, double, std::string, Point2d, Point3d>;

struct SysVarInfo {
  std::string name; // upper case
  SysVarValue value;
  bool readOnly = false;
  bool saved = false; // goes in the drawing file's header
};

class SysVars {
public:
  explicit SysVars(Database *db = nullptr);

  bool has(const std::string &name) const;
  const SysVarInfo *info(const std::string &name) const;
  // Es::KeyNotFound for an unknown name.
  Es get(const std::string &name, SysVarValue *out) const;
  // Es::ReadOnly, Es::WrongType or Es::KeyNotFound when refused.
  Es set(const std::string &name, const SysVarValue &value);
  // Sets a read-only variable: for the host itself (DWGNAME after a save,
  // EXTMIN/EXTMAX, VIEWCTR after a zoom) and for reading a file.
  Es setInternal(const std::string &name, const SysVarValue &value);

  // Convenience reads; the fallback when missing or of another kind.
  std::int64_t getInt(const std::string &name, std::int64_t fallback = 0) const;
  double getReal(const std::string &name, double fallback = 0) const;
  std::string getString(const std::string &name) const;
  Point3d getPoint(const std::string &name) const; // 2-D ones with z 0

  // All variables in name order.
  std::vector<const SysVarInfo *> all() const;
  // Puts a value back unchecked and unrecorded (undo and abort).
  void restore(const std::string &name, SysVarValue &&value);

private:
  Es store(SysVarInfo &var, const SysVarValue &value);
  Database *db_;
  std::map<std::string, SysVarInfo> vars_;
};

} // namespace host
