// Transient graphics and coordinate translation for modules, through the
// current document's editor.
#include "host/app/facadegraphics.h"

#include "host/app/session.h"
#include "host/db/database.h"
#include "host/input/editor.h"

namespace {

// Passes point translation, transient vectors and screen calls to the editor of the current
// document, which is looked up for each call; without one they answer RTERROR. acedTrans reads its
// two systems through coordSys and writes the result only on success. acedRedraw goes to the
// editor for a null name and to the database for any other.
host::Document *currentDocument() {
  host::Session *session = host::facadeSession();
  return session != nullptr ? session->documents().curDocument() : nullptr;
}

bool coordSys(const resbuf *rb, host::CoordSys *out) {
  // The type is tested before rint is read, because the value is a union and an entity name would
  // otherwise be taken for a code.
  if (rb == nullptr || rb->restype != host::RTSHORT) return false;
  switch (rb->resval.rint) {
  case 0: *out = host::CoordSys::World; return true;
  case 1: *out = host::CoordSys::Ucs; return true;
  case 2: *out = host::CoordSys::Display; return true;
  default: return false;
  }
}

host::Point3d point(const ads_point p) { return {p[0], p[1], p[2]}; }

} // namespace

extern "C" {

int acedTrans(const ads_point pt, const resbuf *from, const resbuf *to, int disp, ads_point result) {
  host::Document *doc = currentDocument();
  host::CoordSys f{}, t{};
  if (doc == nullptr || pt == nullptr || result == nullptr || !coordSys(from, &f) || !coordSys(to, &t))
    return host::RTERROR;
  host::Point3d out;
  if (!doc->editor().trans(point(pt), f, t, disp != 0, &out)) return host::RTERROR;
  result[0] = out.x;
  result[1] = out.y;
  result[2] = out.z;
  return host::RTNORM;
}

int acedGrDraw(const ads_point from, const ads_point to, int colour, int highlight) {
  host::Document *doc = currentDocument();
  if (doc == nullptr || from == nullptr || to == nullptr) return host::RTERROR;
  return doc->editor().grDraw(point(from), point(to), colour, highlight != 0);
}

int acedRedraw(const ads_name name, int /*mode*/) {
  host::Document *doc = currentDocument();
  if (doc == nullptr) return host::RTERROR;
  if (name == nullptr) return doc->editor().redraw();
  const host::ObjectId id{static_cast<std::uint64_t>(name[0])};
  const host::Database &db = doc->database();
  const host::DbObject *obj = db.peek(id);
  // An object can be found and still be erased, so both are tested before the entity counts as
  // present.
  return obj != nullptr && !obj->isErased() ? host::RTNORM : host::RTERROR;
}

int acedGraphScr() {
  host::Document *doc = currentDocument();
  return doc != nullptr ? doc->editor().graphScr() : host::RTERROR;
}

} // extern "C"

const char *acadErrorStatusText(host::Es status) { return host::statusText(status); }
