// Typed reading of a group list for the per-kind entmake code: each fetch
// checks the value's kind and keeps the first reason a list is refused, so a
// kind's reader is a flat run of fetches followed by one ok() test.
#pragma once

#include "host/db/groups.h"

#include <cstddef>
#include <string>

namespace host {

class GroupReader {
public:
  GroupReader(const GroupList &list, const char *type) : list_(list), type_(type) {}

  // The first group with the code. Absent: out untouched and false (a
  // refusal when required). Present with the wrong kind: a refusal.
  bool real(int code, double &out, bool required = false);
  bool integer(int code, int &out, bool required = false);
  bool flag(int code, bool &out); // an integer read as non-zero
  bool text(int code, std::string &out, bool required = false);
  bool point(int code, Point3d &out, bool required = false);
  bool vector(int code, Vector3d &out, bool required = false);
  bool id(int code, ObjectId &out, bool required = false);

  // Values of one group, for readers that walk the list in order. Each
  // refuses on the wrong kind.
  bool realAt(const Group &g, double &out);
  bool integerAt(const Group &g, int &out);
  bool pointAt(const Group &g, Point3d &out);
  bool textAt(const Group &g, std::string &out);
  bool idAt(const Group &g, ObjectId &out);

  // Refuses with a reason unless one was given already.
  bool fail(const std::string &reason);
  bool ok() const { return reason_.empty(); }
  const std::string &reason() const { return reason_; }
  const GroupList &list() const { return list_; }

private:
  const Group *find(int code, bool required);
  bool wrongKind(const Group &g, const char *wanted);

  const GroupList &list_;
  const char *type_;
  std::string reason_;
};

// Integer value of a group that must fit an int; false for other kinds.
bool groupInt(const Group &g, int &out);
// Real value, accepting an integer as lists written by hand mix them.
bool groupReal(const Group &g, double &out);

} // namespace host
