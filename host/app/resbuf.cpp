// Result-buffer lists: building, releasing and conversion to and from the
// database's group-code lists.
#include "host/app/resbuf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dxf/codes.h"

namespace host {

namespace {

// Builds, frees and converts singly linked lists of typed nodes. rbKind is the hub: from a node's
// restype it decides which member of the value union is in use, and filling, reading back,
// building from arguments and releasing switch on its answer, so they agree only as long as it
// does. Nodes come zeroed from newResbuf and strings from copyString, both on the C heap, and
// acutRelRb gives both back. groupsToResbuf and acutBuildList append through a pointer to the last
// link and release the partial list when a step fails.
bool isPointCode(int code) {
  return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
         (code >= 1010 && code <= 1013);
}

// Uses malloc because acutRelRb, or a module that was handed the string, releases it with free().
// The text must not be null; callers replace a null with "" first.
char *copyString(const char *text) {
  const size_t n = std::strlen(text) + 1;
  char *s = static_cast<char *>(std::malloc(n));
  if (s != nullptr) std::memcpy(s, text, n);
  return s;
}

} // namespace

RbKind rbKind(int restype) {
  switch (restype) {
  case RTSHORT: return RbKind::Short;
  case RTLONG: return RbKind::Long;
  case RTREAL:
  case RTANG:
  case RTORINT: return RbKind::Real;
  case RTPOINT:
  case RT3DPOINT: return RbKind::Point;
  case RTSTR:
  case RTDXF0: return RbKind::String;
  case RTENAME:
  case RTPICKS: return RbKind::Name;
  case RTNONE:
  case RTVOID:
  case RTLB:
  case RTLE:
  case RTDOTE:
  case RTNIL:
  case RTT: return RbKind::None;
  // Negative codes are settled here, before the DXF lookup: -1 and -2 hold names, -3 holds no
  // value and -4 holds text.
  case -1:
  case -2: return RbKind::Name;
  case -3: return RbKind::None;
  case -4: return RbKind::String;
  default: break;
  }
  // Must come before the DXF lookup, whose result has no case for points here. Codes 10, 210 and
  // 1011 therefore use rpoint, one node holding all three coordinates.
  if (isPointCode(restype)) return RbKind::Point;
  switch (dxf::kindOf(restype)) {
  case dxf::ValueKind::String: return RbKind::String;
  case dxf::ValueKind::Real: return RbKind::Real;
  case dxf::ValueKind::Int16:
  case dxf::ValueKind::Bool: return RbKind::Short;
  case dxf::ValueKind::Int32: return RbKind::Long;
  case dxf::ValueKind::Int64: return RbKind::Int64;
  case dxf::ValueKind::Handle:
    // Handles of the file stay text; references to objects travel as names.
    if (restype == 5 || restype == 105 || restype == 1005 || (restype >= 320 && restype <= 329))
      return RbKind::String;
    // For example, 330 becomes a name while 320 and 5 stay strings.
    return RbKind::Name;
  case dxf::ValueKind::Binary:
  case dxf::ValueKind::Invalid: break;
  }
  // Binary codes end here too, so no list built or converted in this code carries rbinary.
  return RbKind::Invalid;
}

resbuf *newResbuf(int restype) {
  // The zeroed memory matters: rbnext already ends the list, and a string node whose value was
  // never set holds a null pointer that free() accepts.
  auto *rb = static_cast<resbuf *>(std::calloc(1, sizeof(resbuf)));
  if (rb != nullptr) rb->restype = static_cast<short>(restype);
  return rb;
}

namespace {

// Fills node's value from a group's; false when the forms do not meet.
bool fillFromGroup(resbuf *node, const Group &g) {
  ads_u_val &v = node->resval;
  switch (rbKind(g.code)) {
  case RbKind::None: return true;
  case RbKind::Short:
    if (!g.isInt()) return false;
    v.rint = static_cast<short>(g.asInt());
    return true;
  case RbKind::Long:
    if (!g.isInt()) return false;
    v.rlong = static_cast<std::int32_t>(g.asInt());
    return true;
  case RbKind::Int64:
    if (!g.isInt()) return false;
    v.mnInt64 = g.asInt();
    return true;
  case RbKind::Real:
    // An integer group is accepted under a real code and converted by asReal; the other kinds need
    // a group of their own form.
    if (!g.isReal() && !g.isInt()) return false;
    v.rreal = g.asReal();
    return true;
  case RbKind::Point: {
    if (!g.isPoint()) return false;
    const Point3d p = g.asPoint();
    v.rpoint[0] = p.x, v.rpoint[1] = p.y, v.rpoint[2] = p.z;
    return true;
  }
  case RbKind::String:
    if (!g.isString()) return false;
    v.rstring = copyString(g.asString().c_str());
    // A failed copy leaves rstring null, so the caller can drop the node without a string to
    // release.
    return v.rstring != nullptr;
  case RbKind::Name:
    if (!g.isId()) return false;
    v.rlname[0] = static_cast<long>(g.asId().value);
    v.rlname[1] = 0;
    return true;
  case RbKind::Invalid: break;
  }
  return false;
}

} // namespace

bool groupsToResbuf(const GroupList &list, resbuf **out) {
  *out = nullptr;
  resbuf *head = nullptr;
  // tail points at the link to be filled next, first head itself and then the last node's rbnext,
  // so the first node needs no special case and the order of the groups is kept.
  resbuf **tail = &head;
  for (const Group &g : list) {
    resbuf *node = newResbuf(g.code);
    if (node == nullptr || !fillFromGroup(node, g)) {
      // The failed node is not linked yet, so releasing head would miss it. A plain free is enough
      // because fillFromGroup fails only when no string has been stored.
      std::free(node);
      acutRelRb(head);
      return false;
    }
    *tail = node;
    tail = &node->rbnext;
  }
  *out = head;
  // An empty group list also succeeds, with *out null, so callers must look at the result and not
  // at the pointer to detect failure.
  return true;
}

bool resbufToGroups(const resbuf *rb, GroupList *out) {
  // Collected in a local list, so *out keeps its old contents when a node is refused.
  GroupList list;
  for (; rb != nullptr; rb = rb->rbnext) {
    // RTDXF0 is turned into group 0 before the range check; as 5020 it would be refused with the
    // other RT kinds.
    const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    if (code >= RTNONE && code != 0) return false;
    const ads_u_val &v = rb->resval;
    switch (rbKind(code)) {
    case RbKind::None: list.emplace_back(code); break;
    case RbKind::Short: list.emplace_back(code, std::int64_t{v.rint}); break;
    case RbKind::Long: list.emplace_back(code, std::int64_t{v.rlong}); break;
    case RbKind::Int64: list.emplace_back(code, v.mnInt64); break;
    case RbKind::Real: list.emplace_back(code, v.rreal); break;
    case RbKind::Point: list.emplace_back(code, Point3d{v.rpoint[0], v.rpoint[1], v.rpoint[2]}); break;
    // A null string becomes an empty one, since std::string cannot be built from a null pointer.
    case RbKind::String: list.emplace_back(code, std::string(v.rstring != nullptr ? v.rstring : "")); break;
    case RbKind::Name: list.emplace_back(code, ObjectId{static_cast<std::uint64_t>(v.rlname[0])}); break;
    case RbKind::Invalid: return false;
    }
  }
  *out = std::move(list);
  return true;
}

} // namespace host

extern "C" {

resbuf *acutNewRb(int restype) { return host::newResbuf(restype); }

int acutRelRb(resbuf *rb) {
  while (rb != nullptr) {
    // The link has to be read before the node is freed.
    resbuf *next = rb->rbnext;
    // The decision rests on restype alone. Changing a node's restype between string and another
    // kind would leak the text or free something that is no pointer, and code that frees rstring
    // itself must set it to null first.
    if (host::rbKind(rb->restype) == host::RbKind::String) std::free(rb->resval.rstring);
    std::free(rb);
    rb = next;
  }
  return host::RTNORM;
}

resbuf *acutBuildList(int restype, ...) {
  va_list args;
  va_start(args, restype);
  resbuf *head = nullptr;
  resbuf **tail = &head;
  bool ok = true;
  // A 0 ends the list, so group 0 has to be passed as RTDXF0. The arguments RTDXF0, "LINE", 8,
  // "0", 0 give two nodes: 0 with "LINE" and 8 with "0". A leading 0 gives an empty list, which is
  // also nullptr.
  for (int type = restype; type != 0 && ok; type = va_arg(args, int)) {
    const host::RbKind kind = host::rbKind(type);
    resbuf *node = kind == host::RbKind::Invalid ? nullptr : host::newResbuf(type == host::RTDXF0 ? 0 : type);
    if (node == nullptr) {
      // Leaves the loop at once: for an unknown kind the type of the next argument is not known,
      // so nothing more can be read from args.
      ok = false;
      break;
    }
    *tail = node;
    // Linked before its value is read, so that releasing head after a failure below covers this
    // node too.
    tail = &node->rbnext;
    ads_u_val &v = node->resval;
    switch (kind) {
    case host::RbKind::None:
    case host::RbKind::Invalid: break;
    // A short passed through "..." arrives as an int and must be read as one.
    case host::RbKind::Short: v.rint = static_cast<short>(va_arg(args, int)); break;
    case host::RbKind::Long: v.rlong = va_arg(args, int); break;
    case host::RbKind::Int64: v.mnInt64 = va_arg(args, std::int64_t); break;
    case host::RbKind::Real: v.rreal = va_arg(args, double); break;
    case host::RbKind::Point: {
      const double *p = va_arg(args, const double *);
      if (p == nullptr) {
        // The break leaves only the switch; the loop then ends on ok.
        ok = false;
        break;
      }
      v.rpoint[0] = p[0], v.rpoint[1] = p[1];
      // A 2-D point argument has only two coordinates to read.
      v.rpoint[2] = type == host::RTPOINT ? 0.0 : p[2];
      break;
    }
    case host::RbKind::String: {
      const char *s = va_arg(args, const char *);
      v.rstring = host::copyString(s != nullptr ? s : "");
      ok = v.rstring != nullptr;
      break;
    }
    case host::RbKind::Name: {
      const long *n = va_arg(args, const long *);
      if (n == nullptr) {
        ok = false;
        break;
      }
      v.rlname[0] = n[0], v.rlname[1] = n[1];
      break;
    }
    }
  }
  va_end(args);
  if (!ok) {
    acutRelRb(head);
    return nullptr;
  }
  return head;
}

} // extern "C"
