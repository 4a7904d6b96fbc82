// The shapes the jigs show, drawn as short vectors, and the drag on the
// current editor.
#include "plugin/commands/jigshapes.h"

#include "geomkit/geotessellate.h"
#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/app/session.h"
#include "host/input/editor.h"

namespace {

// Segments of a whole turn when an arc or circle is drawn.
constexpr int kTurnSegments = 64;

// Appends count - 1 vectors, plus one back to the start when closed, so four closed vertices give
// four vectors. Nothing already in out is cleared.
void polylineVectors(const geoPoint *points, int count, bool closed, std::vector<host::GrVector> &out) {
  for (int i = 0; i + 1 < count; ++i)
    out.push_back({{points[i].x, points[i].y, 0}, {points[i + 1].x, points[i + 1].y, 0}, 7, false});
  // Without the count check an empty list would read points[-1], and a single point would give a
  // zero-length vector.
  if (closed && count > 1)
    out.push_back({{points[count - 1].x, points[count - 1].y, 0}, {points[0].x, points[0].y, 0}, 7, false});
}

// The codes follow acedTrans: 0 is the world, 1 the current UCS. The fourth argument 0 marks a
// point rather than a displacement, so the UCS origin counts too. Use out only when this returns
// true.
bool translate(const double in[3], short from, short to, double out[3]) {
  resbuf f{}, t{};
  f.restype = t.restype = host::RTSHORT;
  f.resval.rint = from;
  t.resval.rint = to;
  return acedTrans(in, &f, &t, 0, out) == host::RTNORM;
}

} // namespace

// A chain of 64 segments has 65 points, hence the extra element. The buffer may live on the stack
// because the vectors copy the coordinates. A failed tessellation adds nothing.
void ShownArc::vectors(std::vector<host::GrVector> &out) const {
  geoPoint points[kTurnSegments + 1];
  geoPointList list{{}, 0, 0, points};
  if (geoTessellateArc(&arc, kTurnSegments, &list)) polylineVectors(points, list.count, false, out);
}

void ShownCircle::vectors(std::vector<host::GrVector> &out) const {
  geoPoint points[kTurnSegments + 1];
  geoPointList list{{}, 0, 0, points};
  if (geoTessellateCircle(&circle, kTurnSegments, &list)) polylineVectors(points, list.count, false, out);
}

void ShownPolyline::vectors(std::vector<host::GrVector> &out) const { polylineVectors(vertices, 4, true, out); }

// A missing session or document ends the call before the jig is touched; a null prompt becomes an
// empty one.
host::Jig::DragStatus RunDrag(host::Jig &jig, const char *prompt) {
  host::Session *session = host::facadeSession();
  host::Document *doc = session != nullptr ? session->documents().curDocument() : nullptr;
  if (doc == nullptr) return host::Jig::kCancel;
  jig.setDispPrompt(prompt != nullptr ? prompt : "");
  return jig.drag(doc->editor());
}

host::Point3d UcsPointToWorld(const double p[2]) {
  const double in[3] = {p[0], p[1], 0};
  double out[3];
  if (!translate(in, 1, 0, out)) return {p[0], p[1], 0};
  return {out[0], out[1], out[2]};
}

// The z of the translated point is dropped.
void WorldPointToUcs(const host::Point3d &world, double out[2]) {
  const double in[3] = {world.x, world.y, world.z};
  double r[3];
  if (!translate(in, 0, 1, r)) {
    r[0] = world.x;
    r[1] = world.y;
  }
  out[0] = r[0];
  out[1] = r[1];
}
