// Subclass layout of each entity kind. A kind's groups are spread over its
// subclasses by code, keeping their order within each; a subclass without a
// code list takes every group no other subclass claims.
#include "host/dxf/entityform.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace host::dxf {

namespace {

// Puts an entity's flat group list into the order of its file form, with a 100 marker ahead of
// each subclass's share. The ordered subclasses are picked from the type name and, for some kinds,
// from flags or counts in the list itself. withSubclassMarkers then walks the list once per
// subclass and takes the groups that subclass owns. The test for two-dimensional points stands
// apart from this and depends only on type, code and index.
struct Subclass {
  const char *marker;
  std::vector<int> codes; // empty: the rest
  // The owner search tests this flag, not whether codes is empty.
  bool rest = false;
};

std::vector<Subclass> layout(std::string_view type, const GroupList &groups) {
  const auto one = [](const char *m) { return std::vector<Subclass>{{m, {}, true}}; };
  // A list without group 70 counts as having no flags set.
  const auto flags = [&]() -> int64_t {
    const Group *g = findGroup(groups, 70);
    return g ? g->asInt() : 0;
  };
  if (type == "POINT") return one("AcDbPoint");
  if (type == "LINE") return one("AcDbLine");
  if (type == "RAY") return one("AcDbRay");
  if (type == "XLINE") return one("AcDbXline");
  if (type == "CIRCLE") return one("AcDbCircle");
  if (type == "ARC") return {{"AcDbCircle", {}, true}, {"AcDbArc", {50, 51}}};
  if (type == "ELLIPSE") return one("AcDbEllipse");
  if (type == "SPLINE") return one("AcDbSpline");
  if (type == "SOLID" || type == "TRACE") return one("AcDbTrace");
  // The same marker is written twice; the second one holds only 73 and appears even when the list
  // has no such group.
  if (type == "TEXT") return {{"AcDbText", {}, true}, {"AcDbText", {73}}};
  if (type == "MTEXT") return one("AcDbMText");
  if (type == "ATTDEF") return {{"AcDbText", {}, true}, {"AcDbAttributeDefinition", {3, 2, 70, 73, 74}}};
  if (type == "ATTRIB") return {{"AcDbText", {}, true}, {"AcDbAttribute", {2, 70, 73, 74}}};
  if (type == "INSERT") {
    const Group *cols = findGroup(groups, 70), *rows = findGroup(groups, 71);
    // More than one column or row makes it an array; a missing count is treated as one.
    const bool array = (cols && cols->asInt() > 1) || (rows && rows->asInt() > 1);
    return one(array ? "AcDbMInsertBlock" : "AcDbBlockReference");
  }
  if (type == "POLYLINE") return one(flags() & 8 ? "AcDb3dPolyline" : "AcDb2dPolyline");
  if (type == "VERTEX")
    return {{"AcDbVertex", {0}}, {flags() & 32 ? "AcDb3dPolylineVertex" : "AcDb2dVertex", {}, true}};
  // With no subclasses, withSubclassMarkers returns an empty list whatever the groups are.
  if (type == "SEQEND") return {};
  if (type == "LWPOLYLINE") return one("AcDbPolyline");
  if (type == "HATCH") return one("AcDbHatch");
  if (type == "LEADER") return one("AcDbLeader");
  if (type == "SHAPE") return one("AcDbShape");
  if (type == "TOLERANCE") return one("AcDbFcf");
  if (type == "IMAGE") return one("AcDbRasterImage");
  if (type == "DIMENSION") {
    // These codes are claimed ahead of the kind's own subclass, which takes what is left.
    std::vector<Subclass> s{{"AcDbDimension", {2, 3, 10, 11, 12, 70, 71, 72, 41, 42, 1, 53, 51, 210}}};
    // The low three bits hold the kind and higher bits are ignored: 33 & 7 is 1, an aligned
    // dimension. Only kind 0 moves 50 and 52 under a marker of their own.
    switch (flags() & 7) {
    case 0:
      s.push_back({"AcDbAlignedDimension", {}, true});
      s.push_back({"AcDbRotatedDimension", {50, 52}});
      break;
    case 1: s.push_back({"AcDbAlignedDimension", {}, true}); break;
    case 2: s.push_back({"AcDb2LineAngularDimension", {}, true}); break;
    case 3: s.push_back({"AcDbDiametricDimension", {}, true}); break;
    case 4: s.push_back({"AcDbRadialDimension", {}, true}); break;
    case 5: s.push_back({"AcDb3PointAngularDimension", {}, true}); break;
    default: s.push_back({"AcDbOrdinateDimension", {}, true}); break;
    }
    return s;
  }
  return one("AcDbEntity");
}

} // namespace

// Kinds without a line here keep z. For LWPOLYLINE only 10 is flat, so a 210 direction stays
// three-dimensional.
bool isPoint2d(std::string_view type, int code, int index) {
  if (type == "LWPOLYLINE") return code == 10;
  if (type == "IMAGE") return code == 13 || code == 14;
  // A hatch's first 10 is its elevation point; every later point lies in its plane.
  if (type == "HATCH") return code != 210 && !(code == 10 && index == 0);
  return false;
}

GroupList withSubclassMarkers(std::string_view type, const GroupList &kindGroups) {
  const std::vector<Subclass> subs = layout(type, kindGroups);
  GroupList out;
  out.reserve(kindGroups.size() + subs.size());
  for (size_t s = 0; s < subs.size(); ++s) {
    out.emplace_back(100, subs[s].marker);
    for (const Group &g : kindGroups) {
      // subs.size() stands for "no owner yet". The first subclass that names the code wins, and
      // only then is the rest considered, so a group is written once.
      size_t owner = subs.size();
      for (size_t k = 0; k < subs.size() && owner == subs.size(); ++k)
        if (std::find(subs[k].codes.begin(), subs[k].codes.end(), g.code) != subs[k].codes.end()) owner = k;
      if (owner == subs.size())
        for (size_t k = 0; k < subs.size() && owner == subs.size(); ++k)
          if (subs[k].rest) owner = k;
      // For an ARC with 10, 40, 50, 51 the first round gives the circle marker, 10 and 40, the
      // second the arc marker, 50 and 51.
      if (owner == s) out.push_back(g);
    }
  }
  return out;
}

} // namespace host::dxf
