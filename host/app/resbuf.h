// The typed value list of the host's call surface (a result buffer): a
// singly linked list of {restype, value} nodes that carries system-variable
// values, command tokens and entity group-code lists. restype is either one
// of the RT value kinds or a DXF group code, whose range says which member
// of the value union is used. Nodes and their strings are malloc'ed so that
// a module may free a string it was handed with free().
#pragma once

#include <cstdint>

#include "host/core/result.h"
#include "host/db/groups.h"

// An entity or selection-set name: the object id in [0], [1] zero.
typedef long ads_name[2];

struct ads_binary {
  short clen;
  char *buf;
};

union ads_u_val {
  double rreal;
  double rpoint[3];
  short rint;
  char *rstring;
  long rlname[2];
  std::int32_t rlong;
  std::int64_t mnInt64;
  ads_binary rbinary;
};

struct resbuf {
  resbuf *rbnext;
  short restype;
  ads_u_val resval;
};

namespace host {

// Value kinds that carry no value, and group 0 given by its kind.
inline constexpr int RTVOID = 5014;
inline constexpr int RTLB = 5016;
inline constexpr int RTLE = 5017;
inline constexpr int RTDOTE = 5018;
inline constexpr int RTNIL = 5019;
inline constexpr int RTDXF0 = 5020;
inline constexpr int RTT = 5021;

// Which union member a node of this restype uses.
enum class RbKind { None, Short, Long, Int64, Real, Point, String, Name, Invalid };
RbKind rbKind(int restype);

// A new node with no value; nullptr when memory runs out.
resbuf *newResbuf(int restype);
// The list of a group-code list; false (nothing allocated) when memory runs
// out or a group's value cannot be given under its code.
bool groupsToResbuf(const GroupList &list, resbuf **out);
// The group-code list of a result-buffer list; false for a node that is not a
// group code (value kinds other than RTDXF0) or has no value form.
bool resbufToGroups(const resbuf *rb, GroupList *out);

} // namespace host

extern "C" {
// Builds a list from (restype, value) pairs ended by 0: RTSHORT and 16/32-bit
// codes take an int, RTLONG an int, 64-bit codes an int64_t, reals a double,
// points a const double *, strings a const char *, names a const long *, and
// RTNONE, RTLB, RTLE, RTDOTE, RTNIL, RTT, RTVOID and -3 nothing. nullptr for
// an unknown restype or when memory runs out.
resbuf *acutBuildList(int restype, ...);
resbuf *acutNewRb(int restype);
// Frees every node of the list and the strings they hold.
int acutRelRb(resbuf *rb);
}
