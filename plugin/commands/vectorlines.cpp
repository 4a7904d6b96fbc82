// GJOIN, GRELIMIT and GVSKEW: line pieces joined into one line, a line
// trimmed, extended or cornered against a limit, and nearly axis-parallel
// lines turned onto the axis about their middles.
#include <cmath>

#include "geomkit/geopoint.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/entitylists.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

// Three interactive commands read LINE end points from the drawing and make their changes by
// feeding host commands through RunCommandList. GJOIN grows one pair of outer points while pieces
// are picked, and touches the drawing only once the picking ends. GRELIMIT loops over a line and
// its limit and chooses between fillet, trim and extend from where the limit was picked and
// whether the two cross. GVSKEW turns each selected line that lies within a tolerance of an axis.
// ReadLine decides for all three what counts as a line, and PickAtPoint serves the picks that also
// need the picked point.
constexpr int kOsnapEnd = 1;
// OSMODE is a bit set: 513 is 512 (nearest) plus 1 (end point).
constexpr int kOsnapEndNearest = 513;
constexpr double kDegreesPerRadian = 57.29577951308232;

// GVSKEW's tolerance in degrees, kept between runs.
double SkewTolerance = 1.0;

struct LineEnds {
  double start[3];
  double end[3];
};

double Distance(const double *a, const double *b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Group codes 10 and 11 hold a LINE's start and end. On false the ends may be only partly filled,
// so use them only after a true answer.
bool ReadLine(const ads_name entity, LineEnds *line) {
  return EntityType(entity) == "LINE" && EntityPoint(entity, 10, line->start) && EntityPoint(entity, 11, line->end);
}

// A point asked, then the entity under it. RTNORM; RTERROR when nothing
// lies there; anything else ends the command.
int PickAtPoint(int text, ads_name entity, ads_point at) {
  acutPrintf("\n");
  const int r = acedGetPoint(nullptr, PromptText(text), at);
  // Enter is turned into a cancel here. The callers ask again on RTERROR alone and leave on any
  // other failure.
  if (r != host::RTNORM) return r == host::RTNONE ? host::RTCAN : r;
  double xform[4][4];
  // The pick flag of 1 makes the call use the point already in at instead of prompting a second
  // time.
  return acedNEntSelP(nullptr, entity, at, 1, xform, nullptr);
}

bool Same(const ads_name a, const ads_name b) { return a[0] == b[0]; }

// The two points of the list farthest apart, the first pair found kept on
// ties, so that pieces picked in any order join between their outer ends.
void FarthestPair(const double *points[], int count, double a[3], double b[3]) {
  // Starting below zero lets the first pair win even when all points coincide. The list must hold
  // at least two points, because entries 0 and 1 are the starting answer.
  int bi = 0, bj = 1;
  double best = -1;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (const double d = Distance(points[i], points[j]); d > best) best = d, bi = i, bj = j;
  for (int k = 0; k < 3; ++k) a[k] = points[bi][k], b[k] = points[bj][k];
}

} // namespace

int GJOIN() {
  PromptEchoOff echo;
  SysVarKeeper osmode("OSMODE", kOsnapEnd);
  ads_name first;
  LineEnds line;
  for (;;) {
    ads_point at;
    const int r = PickAtPoint(957, first, at);
    // An empty pick or an entity that is not a LINE simply asks again; only a cancel leaves the
    // loop without a line.
    if (r == host::RTERROR) continue;
    if (r != host::RTNORM) return 0;
    if (ReadLine(first, &line)) break;
  }
  double a[3], e[3];
  for (int k = 0; k < 3; ++k) a[k] = line.start[k], e[k] = line.end[k];
  OwnedSelection pieces;
  if (acedSSAdd(nullptr, nullptr, pieces.name) != host::RTNORM) return 0;
  // Set only after acedSSAdd has created the set, so held is not true for a name that was not
  // filled in.
  pieces.held = true;
  acedSSAdd(first, pieces.name, pieces.name);
  for (;;) {
    acutPrintf("\n");
    ads_name next;
    ads_point at;
    const int r = acedEntSel(PromptText(956), next, at);
    if (r == host::RTCAN || r == host::RTKWORD) return 0;
    std::int32_t count = 0;
    acedSSLength(pieces.name, &count);
    // RTERROR, an empty pick, is what finishes the joining, so it is refused until the set holds
    // the first line and at least one more. Picking the first line again is refused with the same
    // message.
    if ((r == host::RTERROR && count < 2) || (r == host::RTNORM && Same(next, first))) {
      acutPrintf("\n");
      acedPrompt(PromptText(958));
      continue;
    }
    if (r == host::RTERROR) {
      // The empty string answers _LINE's next-point prompt as Enter would. The pieces are erased
      // afterwards through the set that gathered them; until this point a cancel leaves the
      // drawing unchanged.
      RunCommandList(RbList(acutBuildList(host::RTSTR, "_LINE", host::RT3DPOINT, a, host::RT3DPOINT, e, host::RTSTR,
                                          "", 0)));
      RunCommandList(RbList(acutBuildList(host::RTSTR, "_ERASE", host::RTPICKS, pieces.name, host::RTSTR, "", 0)));
      return 1;
    }
    LineEnds piece;
    if (!ReadLine(next, &piece)) {
      acutPrintf("\n");
      acedPrompt(PromptText(959));
      continue;
    }
    // The kept ends compete with the new piece's ends. With 0 to 4 kept and a piece from 10 to 6
    // on one axis, the widest pair is 0 and 10. The result goes through na and ne because points
    // refers to a and e themselves, and writing into them directly would alter the input while it
    // is being copied.
    const double *points[4] = {a, e, piece.start, piece.end};
    double na[3], ne[3];
    FarthestPair(points, 4, na, ne);
    for (int k = 0; k < 3; ++k) a[k] = na[k], e[k] = ne[k];
    acedSSAdd(next, pieces.name, pieces.name);
  }
}

int GRELIMIT() {
  PromptEchoOff echo;
  SysVarKeeper osmode("OSMODE", kOsnapEnd);
  for (;;) {
    ads_name changed;
    ads_point changeAt;
    LineEnds line;
    const int r = PickAtPoint(955, changed, changeAt);
    if (r == host::RTERROR) continue;
    if (r != host::RTNORM) return 0;
    if (!ReadLine(changed, &line)) continue;
    // The limit may be picked anywhere along its length, so nearest joins the end point snap.
    osmode.set(kOsnapEndNearest);
    ads_name limit;
    ads_point limitAt;
    for (;;) {
      const int lr = PickAtPoint(956, limit, limitAt);
      if (lr == host::RTNORM) break;
      if (lr != host::RTERROR) return 0;
    }
    // The limit is selected as the edge and the first empty string closes that selection. The
    // changed line then goes in as a list of name and pick point, because changeAt tells the
    // command which side to cut or which end to lengthen. The last empty string ends the command.
    auto typed = [&](const char *command) {
      return RunCommandList(RbList(acutBuildList(host::RTSTR, command, host::RTENAME, limit, host::RTSTR, "",
                                                 host::RTLB, host::RTENAME, changed, host::RT3DPOINT, changeAt,
                                                 host::RTLE, host::RTSTR, "", 0)));
    };
    const std::string type = EntityType(limit);
    LineEnds edge;
    if (type == "LINE" && ReadLine(limit, &edge)) {
      // The comparison is exact, so only a pick snapped onto an end of the limit asks for a
      // corner. A pick elsewhere along it trims or extends the first line alone.
      const bool atEnd = (limitAt[0] == edge.start[0] && limitAt[1] == edge.start[1] && limitAt[2] == edge.start[2]) ||
                         (limitAt[0] == edge.end[0] && limitAt[1] == edge.end[1] && limitAt[2] == edge.end[2]);
      if (atEnd) {
        // With radius 0 a fillet brings both lines to a sharp corner, whether they must be cut or
        // lengthened.
        SysVarKeeper radius("FILLETRAD", 0.0);
        RunCommandList(RbList(acutBuildList(host::RTSTR, "_fillet", host::RTLB, host::RTENAME, changed,
                                            host::RT3DPOINT, changeAt, host::RTLE, host::RTLB, host::RTENAME, limit,
                                            host::RT3DPOINT, limitAt, host::RTLE, 0)));
      } else {
        ads_point crossing;
        // The 1 demands a crossing that lies on both segments. A line from x 0 to 10 is trimmed by
        // an upright limit crossing it at x 6, and extended to one standing at x 12.
        typed(acdbInters(line.start, line.end, edge.start, edge.end, 1, crossing) == host::RTNORM ? "_trim"
                                                                                                   : "_extend");
      }
    } else if (type == "ARC" || type == "CIRCLE" || type == "LWPOLYLINE" || type == "POLYLINE") {
      // No crossing is computed for curved limits. Trim is tried first, and if both ends read back
      // exactly unchanged it cut nothing, so extend follows.
      typed("_trim");
      LineEnds after;
      if (ReadLine(changed, &after) && Distance(after.start, line.start) == 0 && Distance(after.end, line.end) == 0)
        typed("_extend");
    }
    acutPrintf("\n");
    acedPrompt(PromptText(1155));
    acutPrintf("\n");
  }
}

int GVSKEW() {
  PromptEchoOff echo;
  OwnedSelection lines;
  RbList filter = TypeFilter("LINE");
  if (SelectFiltered(filter.get(), &lines) != host::RTNORM) return 0;
  for (;;) {
    const std::string prompt = FormatText(PromptText(960), SkewTolerance);
    // Zero and negative input is refused by the host, while Enter passes and leaves t at the
    // current tolerance. Values outside 1 to 10 ask again.
    acedInitGet(host::RSG_NOZERO | host::RSG_NONEG, nullptr);
    double t = SkewTolerance;
    const int r = acedGetReal(prompt.c_str(), &t);
    if (r != host::RTNORM && r != host::RTNONE) return 0;
    if (t >= 1.0 && t <= 10.0) {
      SkewTolerance = t;
      break;
    }
  }
  const double t = SkewTolerance;
  std::int32_t n = 0;
  acedSSLength(lines.name, &n);
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name entity;
    LineEnds line;
    if (acedSSName(lines.name, i, entity) != host::RTNORM || !ReadLine(entity, &line)) continue;
    const double a = acutAngle(line.start, line.end) * kDegreesPerRadian;
    // Lines already exactly on an axis need no rotation.
    if (a == 0 || a == 90 || a == 180 || a == 270 || a == 360) continue;
    double to = a;
    // With t at 2, 1.5 degrees goes to 0, 178.7 to 180, 359 to 360 and 271 to 270, while 45
    // matches no case and keeps its angle. As t is at most 10, the ranges around neighbouring axes
    // cannot overlap.
    if (a > 0 && a <= t) to = 0;
    else if (a >= 180 - t && a <= 180 + t) to = 180;
    else if (a >= 360 - t && a <= 360) to = 360;
    else if (a > 90 - t && a <= 90 + t) to = 90;
    else if (a >= 270 - t && a <= 270 + t) to = 270;
    if (to == a) continue;
    const geoPoint s{line.start[0], line.start[1]}, e{line.end[0], line.end[1]};
    geoPoint m;
    geoMidpoint(&s, &e, &m);
    const double middle[3] = {m.x, m.y, (line.start[2] + line.end[2]) / 2};
    // The _R option takes the line's own two ends as the reference angle and to as the new one, so
    // no difference has to be computed. Turning about the midpoint keeps the middle of the line in
    // place.
    RunCommandList(RbList(acutBuildList(host::RTSTR, "_rotate", host::RTENAME, entity, host::RTSTR, "",
                                        host::RT3DPOINT, middle, host::RTSTR, "_R", host::RT3DPOINT, line.start,
                                        host::RT3DPOINT, line.end, host::RTREAL, to, 0)));
  }
  return 1;
}
