// The entity walk: the entity's group list read, its colour resolved into a
// pen width, its type classified and handed to its kind's writer; block
// references walked cell by cell, kinds without a writer exploded and their
// pieces burnt one by one.
#include "plugin/rasterize/entitywalk.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/walkservices.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/promptsysvar.h"
#include "plugin/shell/settingsdialogs.h"

namespace {

// Numbers handed to PromptText: 344 and 348 come back as the table names for acdbTblSearch, 724,
// 725 and 852 as type names compared with group 0, the others as messages to print.
enum : int {
  kTextLayerTable = 344,
  kTextBlockTable = 348,
  kTextBlockMissing = 322,
  kTextNoObjectId = 745,
  kTextCannotOpen = 746,
  kTextWrongClass = 747,
  kTextUnhandledClass = 778,
  kTextImage = 724,
  kTextVertex = 725,
  kTextWipeout = 852,
  kTextBlockTooDeep = 1341,
};

// Kinds of the EntityKind table the walk treats specially.
enum : int {
  // The values must agree with EntityTypeKeywordTable, since kindOf returns that table's numbers.
  // Kinds that are only exploded have no name here; explodes lists them by number.
  kPolyline = 0, kArc = 1, kCircle = 2, kLine = 3, kInsert = 4, kEndOfList = 5, kShape = 6, kText = 7,
  kDimension = 8, kPoint = 9, kSolid = 10, kTrace = 11, kAttDef = 12, kAttrib = 13, kViewport = 14,
  kMText = 15, kEllipse = 17, kRay = 19, kXline = 20, kSpline = 21, kTolerance = 22, kLwPolyline = 23,
  kHatch = 24, kOle = 29,
};

// Block references being walked; 0 between top-level entities.
int BlockDepth = 0;

// Frees a whole group list when its owner goes out of scope, which covers the many early returns.
// Pointers taken out of a list (the type group, names, linetypes) die with it.
struct ListFree {
  void operator()(resbuf *rb) const { acutRelRb(rb); }
};
using GroupListPtr = std::unique_ptr<resbuf, ListFree>;

// The settings are looked up afresh on each call: those of the current raster, or RasterSettings
// while no raster is current.
RastLayerState &state() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }


// The search starts after the head, and the result points into the caller's list, so callers can
// go on reading groups from there. A null list answers null.
const resbuf *typeGroup(const resbuf *list) {
  for (const resbuf *rb = list ? list->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 0) return rb;
  return nullptr;
}

int kindOf(const char *type) { return type ? KeywordValue(EntityTypeKeywordTable, type) : -1; }

// Kinds without a writer of their own. RasterizeEntity and NestedEntityVerdict both ask here, so a
// kind added here is exploded at top level and through a copy inside a block.
int explodes(int kind) {
  return kind == 16 || kind == 18 || (kind >= 25 && kind <= 28) || (kind >= 30 && kind <= 32);
}

// Half away from zero, kept within what a pen width can be, so that a
// width or scale of any size never overflows the integer.
int roundWidth(double v) {
  // Plus infinity gives the upper limit; minus infinity and NaN give 0.
  if (!std::isfinite(v)) return v > 0 ? 32767 : 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32767.0) return -32767;
  // The cast cuts toward zero, so the half is added on the side of the sign: 2.4 becomes 2.9 and
  // then 2, -2.5 becomes -3.0 and then -3.
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// length (drawing units) per unitsPerInch, in pixels; a raster without a
// usable scale keeps the width last computed.
int pixelsOf(const RastLayerState &s, double inches, bool millimetres) {
  // Written as a negated comparison so that a NaN scale is caught along with zero and negative
  // ones.
  if (!(s.unitsPerInch > 0) || !std::isfinite(s.unitsPerInch)) return s.rasterizeWidth;
  return roundWidth(s.dpi * inches * (millimetres ? 25.4 : 1.0) / s.unitsPerInch);
}

// The first entry with the pen number wins. The pointer leads into the settings' own table and is
// null when no entry matches.
const PenEntry *penOf(const RastLayerState &s, int colour) {
  for (const PenEntry &p : s.penTable)
    if (p.pen == colour) return &p;
  return nullptr;
}

double lineWidthOf(const RastLayerState &s, int rasterFlag) { return rasterFlag ? s.lineWidth : s.altLineWidth; }

// Colour and linetype of the entity's layer (table search by name).
void layerOf(const char *layer, int *colour, std::string *linetype) {
  // A layer that is not found gives a null list: the loop does not run and the caller's colour and
  // linetype stay as they were.
  GroupListPtr rec(acdbTblSearch(PromptText(kTextLayerTable), layer, 0));
  for (const resbuf *rb = rec.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 62) *colour = std::abs(rb->resval.rint); // a layer that is off keeps its pen
    // Copied into the string because the record is freed on return.
    if (rb->restype == 6 && rb->resval.rstring) *linetype = rb->resval.rstring;
  }
}

int explodeEntity(const ads_name entity, const TransformLink *chain, int rasterFlag, int inheritedColour,
                  const char *inheritedLinetype);

// The groups of a block reference or dimension, preset to what an absent group means: scale 1, no
// turn, one cell. The name and linetype point into the entity's list and are valid only while that
// list lives.
struct BlockGroups {
  const char *name = nullptr;
  const char *linetype = nullptr;
  double insert[2] = {0, 0};
  double scaleX = 1, scaleY = 1, columnSpacing = 0, rowSpacing = 0, angle = 0;
  int colour = 0, attributes = 0, columns = 1, rows = 1;
};

BlockGroups readBlockGroups(const resbuf *type) {
  BlockGroups g;
  // A group that occurs more than once keeps its last value.
  for (const resbuf *rb = type; rb != nullptr; rb = rb->rbnext) switch (rb->restype) {
    case 2: g.name = rb->resval.rstring; break;
    case 6: g.linetype = rb->resval.rstring; break;
    case 10: g.insert[0] = rb->resval.rpoint[0], g.insert[1] = rb->resval.rpoint[1]; break;
    case 41: g.scaleX = rb->resval.rreal; break;
    case 42: g.scaleY = rb->resval.rreal; break;
    case 44: g.columnSpacing = rb->resval.rreal; break;
    case 45: g.rowSpacing = rb->resval.rreal; break;
    case 50: g.angle = rb->resval.rreal; break;
    case 62: g.colour = rb->resval.rint; break;
    case 66: g.attributes = rb->resval.rint; break;
    case 70: g.columns = rb->resval.rint; break;
    case 71: g.rows = rb->resval.rint; break;
    default: break;
    }
  // Counts below 1 become 1, so the walk burns at least one cell and the progress count never
  // multiplies by zero.
  if (g.columns < 1) g.columns = 1;
  if (g.rows < 1) g.rows = 1;
  return g;
}

// The block's base point and first entity; false (reported) when it has none.
bool findBlock(const char *name, double base[2], ads_name first) {
  // A null name skips the search and is then reported like a block that does not exist.
  GroupListPtr rec(name ? acdbTblSearch(PromptText(kTextBlockTable), name, 1) : nullptr);
  bool found = false;
  for (const resbuf *rb = rec.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 10) base[0] = rb->resval.rpoint[0], base[1] = rb->resval.rpoint[1];
    // Group -2 of a block record names the block's first entity; the walk goes on from it with
    // acdbEntNext.
    if (rb->restype == -2) {
      first[0] = rb->resval.rlname[0], first[1] = rb->resval.rlname[1];
      found = true;
    }
  }
  if (!found) {
    PrintText(PromptText(kTextBlockMissing), name ? name : "");
    acutPrintf("\n");
  }
  return found;
}

// One cell's walk of the block's entities; false when one of them failed.
bool walkCell(const ads_name first, TransformLink *link, int rasterFlag, int colour, const char *linetype) {
  // A failure is only noted: the rest of the cell is still burnt, and the reference answers 2 at
  // the end.
  bool failed = false;
  ads_name ent = {first[0], first[1]};
  for (;;) {
    int result = 0;
    switch (NestedEntityVerdict(ent)) {
    case 0: result = RasterizeEntity(ent, link, rasterFlag, colour, linetype, 1); break;
    case kWalkExploded:
      // Exploding runs a command and erases entities, so it is done on a copy and the block's
      // definition stays as it is. acdbEntMake appends, which is why acdbEntLast finds the copy.
      if (MakeEntityCopy(ent)) {
        ads_name copy;
        if (acdbEntLast(copy) == host::RTNORM) {
          result = RasterizeEntity(copy, link, rasterFlag, colour, linetype, 0);
          // acdbEntDel toggles between erased and present. For a copy outside the selection
          // explodeEntity has already undone the erase made by the explode, so this call leaves
          // the copy erased.
          acdbEntDel(copy);
        } else {
          result = 2;
        }
      } else {
        result = 2;
      }
      break;
    case kWalkLeftAlone: break;
    default: result = 2; break;
    }
    // The end-of-list entity closes the block; acdbEntNext running out below is the other way the
    // walk ends.
    if (result == kWalkEndOfList) break;
    if (result == 2) failed = true;
    ads_name next;
    if (acdbEntNext(ent, next) != host::RTNORM) break;
    ent[0] = next[0], ent[1] = next[1];
  }
  return !failed;
}

// Burns a block reference by walking the block's entities once for each array cell, each time with
// a link that places them and leads on to the enclosing placements. Since the entities go back
// through RasterizeEntity, nested references recurse, with BlockDepth as the brake.
int walkBlockReference(const ads_name entity, const resbuf *type, const TransformLink *chain, int rasterFlag,
                       int colour, const char *inheritedLinetype, int width) {
  const BlockGroups g = readBlockGroups(type);
  // The reference's own colour goes down to its entities; without one they get the colour already
  // resolved for the reference, which may be its layer's.
  const int passedColour = g.colour != 0 ? g.colour : colour;
  const char *linetype = g.linetype ? g.linetype : inheritedLinetype;
  // Attributes are given the enclosing chain, not the new link, so the reference's own scale, turn
  // and offset are not applied to them.
  if (g.attributes == 1) RasterizeBlockAttributes(entity, chain, width);
  double base[2] = {0, 0};
  ads_name first;
  // A missing block has been reported by findBlock and counts as nothing to burn, not as a
  // failure.
  if (!findBlock(g.name, base, first)) return 0;
  // A block that holds itself (or a chain of blocks too deep to be meant)
  // would never end: refuse it.
  if (BlockDepth >= kMaxBlockDepth) {
    PrintText(PromptText(kTextBlockTooDeep), g.name);
    acutPrintf("\n");
    return 2;
  }
  ++BlockDepth;
  // A turn smaller than 1e-8 radians counts as none, which keeps the cell offsets exact instead of
  // passing them through sine and cosine.
  const bool turned = std::fabs(g.angle) >= 1e-8;
  const double c = turned ? std::cos(g.angle) : 1, s = turned ? std::sin(g.angle) : 0;
  // The link lives on this stack frame and points to the caller's chain, so it must not be kept
  // after the walk. Only its offsets change from cell to cell.
  TransformLink link{g.scaleX, g.scaleY, g.angle, 0, 0, base[0], base[1], const_cast<TransformLink *>(chain)};
  bool failed = false;
  for (int r = g.rows - 1; r >= 0; --r)
    for (int k = g.columns - 1; k >= 0; --k) {
      const double dx = k * g.columnSpacing, dy = r * g.rowSpacing;
      // The cell's step is turned with the reference but not scaled: column spacing 10, a quarter
      // turn and k = 1, r = 0 give dx 10, dy 0 and so an offset of 0, 10 from the insertion point.
      link.offsetX = g.insert[0] + (turned ? dx * c - dy * s : dx);
      link.offsetY = g.insert[1] + (turned ? dx * s + dy * c : dy);
      if (!walkCell(first, &link, rasterFlag, passedColour, linetype)) failed = true;
    }
  // Balances the increment above; the returns before it leave the depth untouched.
  --BlockDepth;
  return failed ? 2 : 0;
}

// The entity is still in the drawing (not erased).
bool present(const ads_name entity) {
  GroupListPtr list(acdbEntGet(entity));
  return list != nullptr;
}

// Runs the explode command on the entity, burns the pieces it appended one by one and erases them
// again. Both system variables are set aside for the run and restored in reverse order, so a new
// early return in between would leave them changed.
int explodeEntity(const ads_name entity, const TransformLink *chain, int rasterFlag, int inheritedColour,
                  const char *inheritedLinetype) {
  const int oldEcho = SwapPromptSysVar(0);
  const int oldExpert = SetSysvar1074(0);
  ads_name last = {0, 0};
  // The last entity before the explode marks where the pieces start. In an empty drawing there is
  // no mark, and the walk begins at the first entity.
  const bool hadLast = acdbEntLast(last) == host::RTNORM;
  const std::string token = "#" + std::to_string(static_cast<unsigned long>(entity[0]));
  const char *tokens[] = {"_EXPLODE", token.c_str(), ""};
  acedCommandS(tokens, 3);
  const bool member = InRasterizeSelection(entity) != 0;
  int result = kWalkExploded;
  if (present(entity)) {
    // The explode refused it (reported): nothing to burn, and no erase to
    // undo, so the entity is not toggled.
    result = 2;
  } else {
    ads_name piece;
    bool more = hadLast ? acdbEntNext(last, piece) == host::RTNORM : acdbEntNext(nullptr, piece) == host::RTNORM;
    bool pieceFailed = false;
    while (more) {
      ads_name next;
      // The next piece is fetched before this one is burnt, because burning may explode it in
      // turn, appending and erasing entities, and the piece itself is erased afterwards.
      more = acdbEntNext(piece, next) == host::RTNORM;
      // Pieces of a copy made inside a block still need the block's placement; at top level they
      // lie in drawing coordinates already. They are passed as not counted, since the progress
      // total knows only the whole entity.
      if (RasterizeEntity(piece, BlockDepth > 0 ? chain : nullptr, rasterFlag, inheritedColour, inheritedLinetype,
                          0) == 2)
        pieceFailed = true;
      acdbEntDel(piece);
      piece[0] = next[0], piece[1] = next[1];
    }
    // A piece that failed fails the entity, which then stays as it was.
    if (pieceFailed) result = 2;
    // The explode erased the source, so this toggle brings it back. Only a selected entity whose
    // pieces all burnt stays erased.
    if (!member || pieceFailed) acdbEntDel(entity);
  }
  // The entity's unit is taken off here, whether or not it failed, and RasterizeEntity therefore
  // clears decrement after calling this.
  --ProgressRemaining;
  SetSysvar1074(oldExpert);
  SwapPromptSysVar(oldEcho);
  return result;
}

// The point's own pen (kind 9), when the pen switch is on.
int pointWidth(const resbuf *type, int penSwitch, int width, int rasterFlag) {
  for (const resbuf *rb = type; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 62 && penSwitch && rb->resval.rint != 0) return PenPixelWidth(width, rb->resval.rint, rasterFlag);
  return width;
}

// A point is burnt as a line from the point to itself; without a group 10 nothing is burnt and the
// answer is 0.
int burnPoint(const resbuf *type, const TransformLink *chain, int width) {
  for (const resbuf *rb = type; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 10) {
      const double p[2] = {rb->resval.rpoint[0], rb->resval.rpoint[1]};
      return RasterizeLine(p, p, width, chain, 0);
    }
  return 0;
}

} // namespace

int RasterizeEntity(const ads_name entity, const TransformLink *chain, int rasterFlag, int inheritedColour,
                    const char *inheritedLinetype, int counted) {
  EnsureOutlineCollector();
  const RastLayerState &s = state();
  int width = 0;
  // Burning and selecting each have their own setting for taking widths from the pens, and
  // rasterFlag tells which one counts.
  const int penSwitch = (s.lineWidthFromPens && rasterFlag == 1) || (s.altWidthFromPens && rasterFlag == 0) ? 1 : 0;
  const std::string inherited = inheritedLinetype ? inheritedLinetype : "";

  GroupListPtr list(acdbEntGet(entity));
  const resbuf *type = typeGroup(list.get());
  if (type == nullptr || type->resval.rstring == nullptr) return 2;

  int entityColour = 0, layerColour = 0;
  bool colourSeen = false, layerSeen = false;
  std::string layerLinetype;
  // Stops once the layer and, with the pen switch on, the colour are known. An entity without a
  // colour group is read to the end of its list and then takes its layer's colour.
  for (const resbuf *rb = type->rbnext; rb != nullptr && !(layerSeen && (colourSeen || !penSwitch)); rb = rb->rbnext) {
    if (rb->restype == 62 && penSwitch) {
      // Colour 0 takes the enclosing reference's colour: inside a reference that passes 3, the
      // entity is burnt with pen 3. At top level the inherited colour is 0 too, and the layer
      // decides below.
      entityColour = rb->resval.rint != 0 ? rb->resval.rint : inheritedColour;
      colourSeen = true;
    } else if (rb->restype == 8 && rb->resval.rstring) {
      int colour = 0;
      // The layer is searched even with the pen switch off, because the writers need its linetype.
      layerOf(rb->resval.rstring, &colour, &layerLinetype);
      if (penSwitch) layerColour = colour;
      layerSeen = true;
    }
  }
  const int colour = entityColour != 0 ? entityColour : layerColour;
  width = EntityPenWidth(colour, penSwitch, rasterFlag);

  const char *name = type->resval.rstring;
  if (std::strcmp(name, PromptText(kTextImage)) == 0 || std::strcmp(name, PromptText(kTextWipeout)) == 0)
    return kWalkLeftAlone;
  const int kind = kindOf(name);
  // A vertex passes without being an error: nothing is burnt and no unit is taken off.
  const bool vertex = std::strcmp(name, PromptText(kTextVertex)) == 0;
  if (kind < 0 && !vertex) return 2;

  // The call borrows pointers from the list and the two strings of this function, so a writer may
  // use them only until it returns.
  KindCall call{entity, list.get(), penSwitch, width, inherited.c_str(), layerLinetype.c_str(), rasterFlag, chain};
  int result = 0;
  bool decrement = !vertex;
  switch (vertex ? -1 : kind) {
  case -1: break;
  case kPolyline:
  case kLwPolyline:
    result = RasterizePolyline(entity, chain, width, inherited.c_str(), layerLinetype.c_str());
    break;
  case kArc: result = RasterizeArcKind(&call); break;
  case kCircle: result = RasterizeCircleKind(&call); break;
  case kLine:
    result = RasterizeLineKind(&call);
    // A line can be a piece of an exploded entity, which has no unit of its own; the caller says
    // so through counted. Texts and multiline texts below follow the same rule.
    decrement = counted != 0;
    break;
  case kInsert:
    result = walkBlockReference(entity, type, chain, rasterFlag, colour, inherited.c_str(), width);
    // CountRasterizeWork gives a reference no unit of its own; the entities inside it take off
    // theirs.
    decrement = false;
    break;
  case kEndOfList: return kWalkEndOfList;
  case kShape: result = RasterizeShapeEntity(type, chain, width); break;
  case kText:
    // Shape-font text is stroked here; TrueType text goes to the off-screen renderer.
    result = TextAsShx == 1 && UsesShapeFont(entity) == 1
                 ? RasterizeShapeFontText(0, kind, type, chain, width, penSwitch, inheritedColour, rasterFlag)
                 : RasterizeTextEntity(entity, chain, width);
    decrement = counted != 0;
    break;
  case kPoint: result = burnPoint(type, chain, pointWidth(type, penSwitch, width, rasterFlag)); break;
  case kSolid:
  case kTrace: result = RasterizeSolid(type, chain, width); break;
  case kAttDef: result = RasterizeAttributeDefinition(entity, chain, width); break;
  case kMText:
    result = RasterizeMTextEntity(entity, chain);
    decrement = counted != 0;
    break;
  case kEllipse:
    RasterizeEllipseKind(&call);
    break;
  case kRay: result = RasterizeRayKind(&call); break;
  case kXline: result = RasterizeXlineKind(&call); break;
  case kSpline: result = RasterizeSplineKind(&call); break;
  case kTolerance: result = RasterizeToleranceKind(&call); break;
  case kDimension:
    if (HasBlockName(list.get())) {
      result = explodeEntity(entity, chain, rasterFlag, inheritedColour, inherited.c_str());
      decrement = false;
    } else {
      result = kWalkLeftAlone;
    }
    break;
  case kHatch: {
    int flags = 0;
    ReadFlags70(list.get(), &flags);
    if (flags == 0) {
      result = explodeEntity(entity, chain, rasterFlag, inheritedColour, inherited.c_str());
      decrement = false;
    } else {
      result = kWalkLeftAlone;
    }
    break;
  }
  case kAttrib:
  case kViewport:
  case kOle: decrement = false; break;
  // A kind that is neither listed above nor exploded burns nothing but still uses up its unit.
  default:
    if (explodes(kind)) {
      result = explodeEntity(entity, chain, rasterFlag, inheritedColour, inherited.c_str());
      decrement = false;
    }
    break;
  }
  // A failed entity leaves before the meter is touched here.
  if (result == 2) return 2;
  if (decrement) --ProgressRemaining;
  if (InRasterizeSelection(entity)) UpdateRasterizeProgress();
  return result;
}

// Recurses through blocks as the walk does, but only adds up units. Rays and construction lines
// are left out of the total.
int CountRasterizeWork(const ads_name entity) {
  GroupListPtr list(acdbEntGet(entity));
  const resbuf *type = typeGroup(list.get());
  const int kind = type ? kindOf(type->resval.rstring) : -1;
  if (kind == kEndOfList) return kWalkEndOfList;
  if (kind == kAttrib || kind == kViewport || kind == kRay || kind == kXline || kind < 0) return 0;
  if (kind != kInsert && kind != kDimension) {
    ++ProgressTotal;
    return 0;
  }
  if (kind == kDimension && !HasBlockName(list.get())) return 0;
  const BlockGroups g = readBlockGroups(type);
  if (kind == kDimension) {
    // A dimension whose block does not exist is passed over silently here, before findBlock would
    // report it.
    GroupListPtr rec(acdbTblSearch(PromptText(kTextBlockTable), g.name, 1));
    if (!rec) return 0;
  }
  double base[2];
  ads_name first;
  // A block too deep (or holding itself) is refused by the walk; its units
  // are not counted.
  if (!findBlock(g.name, base, first) || BlockDepth >= kMaxBlockDepth) return 0;
  const int before = ProgressTotal;
  ++BlockDepth;
  ads_name ent = {first[0], first[1]};
  for (;;) {
    // The recursion adds the units of one cell straight into ProgressTotal; the difference from
    // before is then scaled to the whole array.
    if (CountRasterizeWork(ent) == kWalkEndOfList) break;
    ads_name next;
    if (acdbEntNext(ent, next) != host::RTNORM) break;
    ent[0] = next[0], ent[1] = next[1];
  }
  --BlockDepth;
  const int64_t units = static_cast<int64_t>(ProgressTotal - before);
  const int64_t cells = kind == kInsert ? static_cast<int64_t>(g.columns) * g.rows : 1;
  // With 10 units before, a block of 3 lines and an array of 4 columns and 2 rows, the total is 10
  // + 3 * 8 = 34. The sum is made in 64 bits and held at INT_MAX; the extra 1 is the dimension
  // itself.
  const int64_t total = before + units * cells + (kind == kDimension ? 1 : 0);
  ProgressTotal = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  return 0;
}

int EntityPenWidth(int colour, int penSwitch, int rasterFlag) {
  const RastLayerState &s = state();
  if (const PenEntry *pen = penOf(s, colour)) return penSwitch ? pixelsOf(s, pen->width, s.units == 2) : s.rasterizeWidth;
  // The line width goes in without the factor 25.4: 300 dpi, width 0.5 and 25 units per inch give
  // 6 pixels.
  return pixelsOf(s, lineWidthOf(s, rasterFlag), false);
}

int RasterizePixelWidth(double width) {
  const RastLayerState &s = state();
  const double p = s.dpi * width;
  // The negated test catches NaN as well, which gives 1, while a product above the limit gives
  // 32767.
  if (!(p <= 32767)) return p > 32767 ? 32767 : 1;
  // With units 2 the width counts as millimetres: 254 dpi and width 0.5 make 127, and 127 / 25.4
  // is 5 pixels.
  const double v = s.units == 2 ? p / 25.4 : p;
  const int rounded = roundWidth(v);
  return rounded == 0 ? 1 : rounded;
}

int PenPixelWidth(int, int colour, int rasterFlag) {
  const RastLayerState &s = state();
  const PenEntry *pen = penOf(s, colour);
  // The first of two roundings, and it can change the result: 300 dpi and width 0.036 give 10.8,
  // so 11, and at 2 units per inch 5.5, so 6, where a single rounding of 5.4 would give 5.
  const int a = roundWidth(s.dpi * (pen ? pen->width : lineWidthOf(s, rasterFlag)));
  const double perInch = s.units == 2 ? s.unitsPerInch / 25.4 : s.unitsPerInch;
  if (!(perInch > 0) || !std::isfinite(perInch)) return s.rasterizeWidth > 0 ? s.rasterizeWidth : 1;
  const int result = roundWidth(a / perInch);
  return result == 0 ? 1 : result;
}

int NestedEntityVerdict(const ads_name entity) {
  GroupListPtr list(acdbEntGet(entity));
  const resbuf *type = typeGroup(list.get());
  if (type == nullptr) return 2;
  const int kind = kindOf(type->resval.rstring);
  // These kinds are burnt from a copy in walkCell; a hatch is decided by its fill, and the
  // remaining kinds, except OLE objects, are burnt in place.
  if (kind == kText || kind == kDimension || kind == kMText || explodes(kind)) return kWalkExploded;
  if (kind == kHatch) return HatchVerdict(entity);
  if (kind == kOle) return kWalkLeftAlone;
  return 0;
}

int HatchVerdict(const ads_name entity) {
  host::ObjectId id;
  const host::Es es = acdbGetObjectId(id, entity);
  if (es != host::Es::Ok) {
    PrintText(PromptText(kTextNoObjectId), host::statusText(es));
    return 2;
  }
  host::Database *db = WorkingDatabase();
  // Without a working database the handle is empty, which is reported like a failed open. The
  // hatch pointer below borrows from this handle.
  auto object = db ? db->open(id, host::OpenMode::ForRead) : host::Opened<host::DbObject>();
  if (!object) {
    PrintText(PromptText(kTextCannotOpen));
    return 2;
  }
  const host::HatchData *hatch = AsAcDbHatch(object.get());
  if (hatch == nullptr) {
    PrintText(PromptText(kTextWrongClass), object->kindName());
    return 2;
  }
  return hatch->solid ? kWalkLeftAlone : kWalkExploded;
}

int MakeEntityCopy(const ads_name entity) {
  // The filter "*" asks for the extended data of all applications, so the copy carries it too.
  GroupListPtr apps(acutBuildList(host::RTSTR, "*", 0));
  GroupListPtr list(apps ? acdbEntGetX(entity, apps.get()) : nullptr);
  if (!list) return 0;
  // The copy is a new entity of model space: its name, handle and owner go.
  resbuf **link = &list.get()->rbnext;
  // Walks the links rather than the nodes, so a node can be cut out without remembering the one
  // before it.
  while (*link != nullptr) {
    resbuf *node = *link;
    if (node->restype == 5 || node->restype == 330) {
      *link = node->rbnext;
      // Cut loose first, because acutRelRb frees everything that hangs on the node.
      node->rbnext = nullptr;
      acutRelRb(node);
    } else {
      link = &node->rbnext;
    }
  }
  // The head with the old entity's name is skipped: the new entity is made from the groups after
  // it.
  return acdbEntMake(list->rbnext) == host::RTNORM ? 1 : 0;
}

void ReadFlags70(const resbuf *list, int *value) {
  *value = 0;
  for (const resbuf *rb = list; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 70) *value = rb->resval.rint;
}

int HasBlockName(const resbuf *list) {
  // Only the first group 2 counts; an empty name there answers 0 even if another follows.
  for (const resbuf *rb = list; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 2) return rb->resval.rstring != nullptr && rb->resval.rstring[0] != '\0' ? 1 : 0;
  return 0;
}

host::Opened<host::Entity> OpenAndClassifyEntity(const ads_name entity, int *classIndex) {
  *classIndex = -1;
  host::ObjectId id;
  const host::Es es = acdbGetObjectId(id, entity);
  if (es != host::Es::Ok) {
    PrintText(PromptText(kTextNoObjectId), host::statusText(es));
    return {};
  }
  host::Database *db = WorkingDatabase();
  auto object = db ? db->open<host::Entity>(id, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  if (!object) {
    PrintText(PromptText(kTextCannotOpen));
    return {};
  }
  const host::EntityData &data = object->data();
  if (std::holds_alternative<host::LwPolylineData>(data)) *classIndex = 0;
  else if (std::holds_alternative<host::Polyline2dData>(data)) *classIndex = 1;
  else if (std::holds_alternative<host::TextData>(data)) *classIndex = 2;
  else if (std::holds_alternative<host::MTextData>(data)) *classIndex = 3;
  else if (std::holds_alternative<host::LeaderData>(data)) *classIndex = 4;
  // No class matched, so the index is still -1, and the opened entity is let go on return.
  if (*classIndex < 0) {
    PrintText(PromptText(kTextUnhandledClass), object->kindName());
    acutPrintf("\n");
    return {};
  }
  return object;
}
