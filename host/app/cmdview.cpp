// ZOOM and the display refresh commands. Headless, the view is the pair of
// variables VIEWCTR (centre, in the UCS) and VIEWSIZE (height in drawing
// units) that the plug-in reads; ZOOM sets them.
#include <algorithm>
#include <cmath>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/extents.h"
#include "host/input/editor.h"

namespace host {

namespace {

// Width over height of the notional screen (SCREENSIZE when the drawing has it).
double screenAspect(const Database &db) {
  // Both sides must be positive before they are divided, so a zero SCREENSIZE falls through to the
  // 4:3 ratio below.
  if (db.sysVars().has("SCREENSIZE")) {
    const Point3d s = db.sysVars().getPoint("SCREENSIZE");
    if (s.x > 0 && s.y > 0) return s.x / s.y;
  }
  return 4.0 / 3.0;
}

// Shows the box lo..hi whole: the view's height covers its height and its
// width over the screen's aspect.
void setView(Database &db, Point3d lo, Point3d hi) {
  // A box whose corners are the wrong way round counts as having no width or height instead of a
  // negative one.
  const double w = std::max(hi.x - lo.x, 0.0), h = std::max(hi.y - lo.y, 0.0);
  // The larger need wins. A box 200 wide and 90 high on a 4:3 screen needs 200 / (4/3) = 150 for
  // its width, so the height becomes 150 and not 90.
  double size = std::max(h, w / screenAspect(db));
  // A single point gives size 0. The view still needs a positive height, since Scale later divides
  // VIEWSIZE and Center offers it as the default.
  if (!(size > 0)) size = 1;
  db.sysVars().setInternal("VIEWCTR", Point3d{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0});
  db.sysVars().setInternal("VIEWSIZE", size);
}

// With all false the view fits the entities; with all true it fits the entities joined with the
// drawing limits.
int zoomExtents(Session &session, Document &doc, bool all) {
  Database &db = doc.database();
  Extents3d ext;
  const bool any = modelSpaceExtents(db, &ext);
  Point3d lo = ext.min, hi = ext.max;
  // An empty model space leaves EXTMIN and EXTMAX at their earlier values.
  if (any) {
    db.sysVars().setInternal("EXTMIN", lo);
    db.sysVars().setInternal("EXTMAX", hi);
  }
  if (all) {
    // All: the limits and the extents together.
    const Point3d lmin = db.sysVars().getPoint("LIMMIN"), lmax = db.sysVars().getPoint("LIMMAX");
    // Without entities the limits alone make the box, so All works on an empty drawing.
    if (!any) lo = lmin, hi = lmax;
    else {
      // Limits 0,0 to 12,9 and extents 5,5 to 20,8 join to 0,0 to 20,9. The z values pass through
      // unused, as setView reads x and y.
      lo = {std::min(lo.x, lmin.x), std::min(lo.y, lmin.y), lo.z};
      hi = {std::max(hi.x, lmax.x), std::max(hi.y, lmax.y), hi.z};
    }
  } else if (!any) {
    // Nothing to show is not a failure: the view stays as it is and the command ends normally.
    session.print("The drawing is empty.\n");
    return RTNORM;
  }
  setView(db, lo, hi);
  return RTNORM;
}

// A non-null first is a corner already picked at ZOOM's main prompt, so the user is asked for the
// opposite one alone.
int zoomWindow(Document &doc, const Point3d *first) {
  Editor &ed = doc.editor();
  Point3d p1, p2;
  if (first != nullptr) p1 = *first;
  else if (int r = ed.getPoint(nullptr, "Specify first corner: ", &p1); r != RTNORM) return r == RTNONE ? RTCAN : r;
  // Enter without a point gives RTNONE, passed on as RTCAN so that the command stack reports a
  // cancel and not a failure.
  if (int r = ed.getCorner(p1, "Specify opposite corner: ", &p2); r != RTNORM) return r == RTNONE ? RTCAN : r;
  // Both corners go to world coordinates before they are sorted, because under a rotated UCS the
  // smaller x may belong to the other corner.
  const Point3d a = toWorld(ed, p1), b = toWorld(ed, p2);
  setView(doc.database(), {std::min(a.x, b.x), std::min(a.y, b.y), 0}, {std::max(a.x, b.x), std::max(a.y, b.y), 0});
  return RTNORM;
}

int zoom(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  ed.initGet(0, "All Center Extents Previous Scale Window");
  Point3d p;
  const int r = ed.getPoint(nullptr, "Specify corner of window, enter a scale factor (nX), or "
                                     "[All/Center/Extents/Previous/Scale/Window] <real time>: ",
                            &p);
  if (r == RTNORM) return zoomWindow(*doc, &p);
  if (r == RTNONE) return RTNORM;
  // Cancel and error codes go back unchanged; past this line the answer is a keyword, fetched with
  // getInput.
  if (r != RTKWORD) return r;
  std::string kw;
  ed.getInput(&kw);
  Database &db = doc->database();
  if (kw == "All" || kw == "Extents") return zoomExtents(session, *doc, kw == "All");
  if (kw == "Window") return zoomWindow(*doc, nullptr);
  if (kw == "Center") {
    Point3d c;
    if (int rc = ed.getPoint(nullptr, "Specify center point: ", &c); rc != RTNORM) return rc == RTNONE ? RTCAN : rc;
    double h = db.sysVars().getReal("VIEWSIZE", 1);
    // Zero and negative heights are refused at the prompt, which keeps VIEWSIZE positive.
    ed.initGet(RSG_NOZERO | RSG_NONEG);
    // RTNONE is let through with RTNORM, so Enter at the height prompt still moves the centre.
    if (int rh = ed.getDist(&c, "Enter magnification or height <" + std::to_string(h) + ">: ", &h);
        rh != RTNORM && rh != RTNONE)
      return rh;
    db.sysVars().setInternal("VIEWCTR", toWorld(ed, c));
    db.sysVars().setInternal("VIEWSIZE", h);
    return RTNORM;
  }
  if (kw == "Scale") {
    double k = 1;
    // There is no default here, so Enter is refused too; zero is refused because the factor is a
    // divisor below.
    ed.initGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG);
    if (int rs = ed.getReal("Enter a scale factor: ", &k); rs != RTNORM) return rs;
    // The factor is relative to the present view and the centre stays. Height 100 with factor 2
    // becomes 50, so things look twice as large.
    db.sysVars().setInternal("VIEWSIZE", db.sysVars().getReal("VIEWSIZE", 1) / k);
    return RTNORM;
  }
  // Previous is the one keyword offered above that has no branch, so it ends here with a message
  // and RTNORM.
  session.print("Zoom " + kw + " is not available in this host.\n");
  return RTNORM;
}

} // namespace

void registerViewCommands(Session &session) {
  CommandStack &cs = session.commands();
  // The lambdas outlive this function, so they copy a pointer to the session and look up the
  // current document when they run.
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "ZOOM", "ZOOM", ACRX_CMD_TRANSPARENT, [s] { return zoom(*s); });
  cs.addCommand(kHostCommandGroup, "REDRAW", "REDRAW", ACRX_CMD_TRANSPARENT, [s] {
    if (Document *doc = s->documents().curDocument()) doc->editor().redraw();
    return RTNORM;
  });
  auto regen = [s] {
    if (Document *doc = s->documents().curDocument()) doc->editor().redraw();
    s->print("Regenerating model.\n");
    return RTNORM;
  };
  // Modal, unlike ZOOM and REDRAW: the lookup refuses these two when they are typed with an
  // apostrophe inside a prompt.
  cs.addCommand(kHostCommandGroup, "REGEN", "REGEN", ACRX_CMD_MODAL, regen);
  cs.addCommand(kHostCommandGroup, "REGENALL", "REGENALL", ACRX_CMD_MODAL, regen);
}

} // namespace host
