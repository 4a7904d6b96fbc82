// LINE, CIRCLE, ARC and IMAGEATTACH.
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/pixels.h"
#include "host/input/editor.h"
#include "host/render/imagefile.h"

namespace host {

namespace {

// Enter at the first prompt ends a drawing command doing nothing.
int quietEnd(int r) { return r == RTNONE ? RTNORM : r; }

// Draws each segment as its own line as soon as its end is given, so ending or cancelling later
// leaves the earlier ones in the drawing. The points first and at stay in the editor's
// coordinates, as prompts need them, and are turned to world coordinates just for the entity.
int line(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  Point3d first;
  if (int r = ed.getPoint(nullptr, "Specify first point: ", &first); r != RTNORM) return quietEnd(r);
  std::vector<std::pair<Point3d, ObjectId>> segments; // start of each segment and its line
  Point3d at = first;
  for (;;) {
    // Close needs two segments to make a triangle with the third. The count is looked at on each
    // pass, so an Undo back to one segment withdraws the option.
    ed.initGet(0, segments.size() >= 2 ? "Close Undo" : "Undo");
    Point3d next;
    const int r = ed.getPoint(&at, segments.size() >= 2 ? "Specify next point or [Close/Undo]: "
                                                       : "Specify next point or [Undo]: ",
                              &next);
    if (r == RTNONE) return RTNORM;
    if (r == RTCAN) return RTCAN;
    if (r == RTKWORD) {
      std::string kw;
      ed.getInput(&kw);
      if (kw == "Undo") {
        if (segments.empty()) {
          session.print("All segments already undone.\n");
          continue;
        }
        doc->database().erase(segments.back().second);
        // Drawing goes on from where the erased segment began, which is why each entry keeps its
        // start beside the id.
        at = segments.back().first;
        segments.pop_back();
        continue;
      }
      // Close falls through to the normal append with the first point as its end; r is still
      // RTKWORD, which ends the loop after the line is added. After (0,0), (4,0), (4,3) it adds
      // (4,3) to (0,0).
      next = first; // Close
    } else if (r != RTNORM) {
      return r;
    }
    LineData d;
    d.start = toWorld(ed, at);
    d.end = toWorld(ed, next);
    ObjectId id = appendToModelSpace(session, *doc, EntityData{d});
    if (!id) return RTERROR;
    segments.push_back({at, id});
    if (r == RTKWORD) return RTNORM; // closed
    at = next;
  }
}

int circle(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  Point3d c;
  if (int r = ed.getPoint(nullptr, "Specify center point for circle: ", &c); r != RTNORM) return quietEnd(r);
  // The last radius serves as the default. Without one the value is 0, and RSG_NONULL then refuses
  // Enter, so a bare Enter cannot yield a circle of radius 0.
  double radius = doc->database().sysVars().getReal("CIRCLERAD", 0);
  ed.initGet(RSG_NOZERO | RSG_NONEG | (radius > 0 ? 0 : RSG_NONULL), "Diameter");
  const std::string dflt = radius > 0 ? " <" + std::to_string(radius) + ">" : "";
  int r = ed.getDist(&c, "Specify radius of circle or [Diameter]" + dflt + ": ", &radius);
  if (r == RTKWORD) {
    double dia = 0;
    // No default is shown for the diameter, so Enter is refused here whatever CIRCLERAD holds.
    ed.initGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG);
    if (r = ed.getDist(&c, "Specify diameter of circle: ", &dia); r != RTNORM) return r;
    radius = dia / 2;
  } else if (r != RTNORM && r != RTNONE) {
    return r;
  }
  CircleData d;
  d.center = toWorld(ed, c);
  d.radius = radius;
  if (!appendToModelSpace(session, *doc, EntityData{d})) return RTERROR;
  // Stored after the circle was added, so a failed append leaves the default as it was, and a
  // drawing without the variable does not gain one.
  if (doc->database().sysVars().has("CIRCLERAD")) doc->database().sysVars().set("CIRCLERAD", radius);
  return RTNORM;
}

// The circle through three points; false when they are in one line.
bool circleThrough(Point3d a, Point3d b, Point3d c, Point3d *center, double *radius) {
  // d is four times the signed area of the triangle, so it is zero for points in one line or two
  // equal points. For (1,0), (0,1), (-1,0) it is 4, and the formulas below give the centre (0,0)
  // and radius 1. The work is done in x and y; z is taken from a.
  const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  // The limit grows with the distances between the points, since the rounding in d grows with them
  // too. The outputs are not touched when this returns false.
  if (std::fabs(d) < 1e-12 * (1 + a.distanceTo(b) * b.distanceTo(c))) return false;
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  center->x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  center->y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  center->z = a.z;
  *radius = center->distanceTo(a);
  return true;
}

double angleOf(Point3d c, Point3d p) {
  // atan2 gives -π to π, and the negative half is moved up by a whole turn: a point straight below
  // the centre gives 3π/2 instead of -π/2.
  const double a = std::atan2(p.y - c.y, p.x - c.x);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

int arc(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  ArcData d;
  ed.initGet(0, "Center");
  Point3d p1;
  int r = ed.getPoint(nullptr, "Specify start point of arc or [Center]: ", &p1);
  if (r == RTKWORD) {
    // Center, start, end: counter-clockwise from start to the end's angle.
    Point3d c, s, e;
    // Once the command is under way, Enter counts as a cancel, unlike at the first prompt, where
    // it ends quietly.
    if (r = ed.getPoint(nullptr, "Specify center point of arc: ", &c); r != RTNORM) return r == RTNONE ? RTCAN : r;
    if (r = ed.getPoint(&c, "Specify start point of arc: ", &s); r != RTNORM) return r == RTNONE ? RTCAN : r;
    if (r = ed.getPoint(&c, "Specify end point of arc: ", &e); r != RTNORM) return r == RTNONE ? RTCAN : r;
    const Point3d wc = toWorld(ed, c), ws = toWorld(ed, s), we = toWorld(ed, e);
    d.center = wc;
    // The start point alone sets the radius, and the end point gives just a direction. With centre
    // (0,0), start (2,0) and end (0,5) the arc has radius 2 and runs from 0 to π/2.
    d.radius = wc.distanceTo(ws);
    d.startAngle = angleOf(wc, ws);
    d.endAngle = angleOf(wc, we);
  } else {
    if (r != RTNORM) return quietEnd(r);
    Point3d p2, p3;
    if (r = ed.getPoint(&p1, "Specify second point of arc: ", &p2); r != RTNORM) return r == RTNONE ? RTCAN : r;
    if (r = ed.getPoint(&p2, "Specify end point of arc: ", &p3); r != RTNORM) return r == RTNONE ? RTCAN : r;
    const Point3d a = toWorld(ed, p1), b = toWorld(ed, p2), c = toWorld(ed, p3);
    if (!circleThrough(a, b, c, &d.center, &d.radius)) {
      session.print("The three points lie on one line: no arc.\n");
      return RTERROR;
    }
    // The arc runs from a through b to c; counter-clockwise when b lies on
    // the left of a->c.
    const bool ccw = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x) < 0;
    // The record runs counter-clockwise from startAngle to endAngle, so an arc picked clockwise
    // has its ends swapped. For a (1,0), b (0,1), c (-1,0) the product is -2, and the arc goes
    // from 0 to π over the top. With b at (0,-1) it is 2, and the arc goes from π to 0 through the
    // bottom.
    d.startAngle = angleOf(d.center, ccw ? a : c);
    d.endAngle = angleOf(d.center, ccw ? c : a);
  }
  // Reached by a start point placed on the centre. Written as a negation so that a NaN radius is
  // refused as well.
  if (!(d.radius > 0)) {
    session.print("The arc has no radius.\n");
    return RTERROR;
  }
  return appendToModelSpace(session, *doc, EntityData{d}) ? RTNORM : RTERROR;
}

int imageAttach(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  Database &db = doc->database();
  std::string path;
  if (int r = ed.getString(true, "Enter image file name: ", &path); r != RTNORM) return r;
  if (path.empty()) return RTCAN;
  // Every fault is found before the drawing changes.
  auto pixels = std::make_shared<PixelBuffer>();
  ImageFileInfo info;
  std::string error;
  if (!readImageFile(path, pixels.get(), &info, &error)) {
    session.print(error + "\n");
    return RTERROR;
  }
  Point3d at;
  int r = ed.getPoint(nullptr, "Specify insertion point <0,0>: ", &at);
  if (r == RTNONE) at = {};
  else if (r != RTNORM) return r;
  double scale = 1;
  ed.initGet(RSG_NOZERO | RSG_NONEG);
  r = ed.getDist(&at, "Specify scale factor <1>: ", &scale);
  if (r != RTNORM && r != RTNONE) return r;
  double rotation = 0;
  r = ed.getAngle(&at, "Specify rotation angle <0>: ", &rotation);
  if (r != RTNORM && r != RTNONE) return r;

  const int w = pixels->width(), h = pixels->height();
  auto def = std::make_unique<ImageDef>();
  def->sourceFile = path;
  std::error_code ec;
  // The overload with an error code does not throw; if the path cannot be resolved it returns an
  // empty one. sourceFile keeps the name as it was typed.
  def->activeFile = std::filesystem::absolute(path, ec).string();
  ObjectId defId;
  if (Es es = db.addImageDef(std::move(def), "", &defId); es != Es::Ok) {
    session.print(path + ": the image definition was not added: " + statusText(es) + "\n");
    return RTERROR;
  }
  {
    // The inner block closes the definition before the image that refers to it is added and
    // linked.
    auto opened = db.open<ImageDef>(defId, OpenMode::ForWrite);
    if (opened) opened->setPixels(pixels, w, h);
  }
  // The scale factor is the image's width in drawing units.
  ImageData d;
  d.definition = defId;
  d.origin = toWorld(ed, at);
  // Size of one pixel in drawing units: a scale of 10 on an image 200 pixels wide gives 0.05. v is
  // u turned by a quarter turn at the same length, so pixels stay square and 100 rows stand 5
  // units high.
  const double px = scale / w;
  d.u = {px * std::cos(rotation), px * std::sin(rotation), 0};
  d.v = {-px * std::sin(rotation), px * std::cos(rotation), 0};
  d.width = w;
  d.height = h;
  const ObjectId id = appendToModelSpace(session, *doc, EntityData{d});
  if (!id) return RTERROR;
  // The link needs the ids of both objects, so it comes after the image is in model space.
  if (Es es = db.linkImage(id, defId); es != Es::Ok) {
    session.print(path + ": the image was not linked to its definition: " + statusText(es) + "\n");
    return RTERROR;
  }
  return RTNORM;
}

} // namespace

void registerDrawCommands(Session &session) {
  CommandStack &cs = session.commands();
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "LINE", "LINE", ACRX_CMD_MODAL, [s] { return line(*s); });
  cs.addCommand(kHostCommandGroup, "CIRCLE", "CIRCLE", ACRX_CMD_MODAL, [s] { return circle(*s); });
  cs.addCommand(kHostCommandGroup, "ARC", "ARC", ACRX_CMD_MODAL, [s] { return arc(*s); });
  cs.addCommand(kHostCommandGroup, "IMAGEATTACH", "IMAGEATTACH", ACRX_CMD_MODAL, [s] { return imageAttach(*s); });
}

} // namespace host
