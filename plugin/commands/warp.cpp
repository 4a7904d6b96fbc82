// GWARP: the active raster rubber-sheeted so that source points move onto
// target points. The pairs are built in the point-pair dialog (or typed on
// the command line when dialog boxes are off), each shown in the drawing by
// a line and two point markers while the list is edited.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/warp/warpdlg.h"
#include "dialogs/warp/warppoints.h"
#include "engine/rasteredit.h"
#include "host/app/facadegraphics.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/warp.h"
#include "plugin/commands/warpgrid.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/modulestate.h"
#include "plugin/shell/pointinputs.h"

namespace {

// Collects pairs of source and target points, shows them as markers and finally hands them to the
// raster engine as pixels. GWARP resets the run's state and chooses DialogMode, which alternates
// between the dialog and Act, or CommandLineMode, which asks for a fixed number of pairs; both end
// in RunWarp. The points live in PairLists and the marker ids in three vectors, where entry i
// belongs to pair i, so every edit has to change both sides in step. Markers are erased before the
// warp and whenever a run is abandoned after they were drawn.
constexpr int kSourceColour = 2;
constexpr int kTargetColour = 5;
// PDMODE 34 is 32 (a circle) plus 2 (a plus sign).
constexpr int kMarkerPdmode = 34;
// A negative PDSIZE is a percentage of the viewport instead of a size in drawing units.
constexpr double kMarkerPdsize = -2.0;

// The dialog's exchange values, kept between runs.
int16_t action = 0;
// The selected list line counted from 0, or -1 for none.
int selectedIndex = 0;

// One marker id per pair in each list, emptied at the start of every run.
std::vector<host::ObjectId> LineMarkers, SourceMarkers, TargetMarkers;

// The dialog text ids and the dialog catalogue numbers they take, 200 of each.
struct WarpTextTables {
  uint16_t ids[200] = {};
  uint16_t numbers[200] = {};
  WarpTextTables() {
    int at = 0;
    uint16_t number = 119;
    // The three ranges hold 17, 19 and 23 ids, numbered without a gap: 5001 takes 119, 5100 takes
    // 136, 5200 takes 155 and 5222 takes 177. The rest of both arrays stays 0.
    for (auto [first, last] : {std::pair{5001, 5017}, {5100, 5118}, {5200, 5222}})
      for (int id = first; id <= last; ++id, ++at) {
        ids[at] = static_cast<uint16_t>(id);
        numbers[at] = number++;
      }
  }
};
const WarpTextTables WarpTexts;

host::Point3d World(const WarpPoint2d &ucs) {
  const ads_point in = {ucs.x, ucs.y, 0};
  ads_point out = {ucs.x, ucs.y, 0};
  resbuf from{}, to{};
  from.restype = to.restype = host::RTSHORT;
  // Code 1 is the current UCS and 0 the world system. The 0 passed to acedTrans treats the input
  // as a point, not a displacement, so the UCS origin is taken into account.
  from.resval.rint = 1;
  to.resval.rint = 0;
  acedTrans(in, &from, &to, 0, out);
  return {out[0], out[1], out[2]};
}

host::ObjectId AddMarker(const host::EntityData &data, int colour) {
  auto entity = std::make_unique<host::Entity>(data);
  entity->setColorIndex(colour);
  host::ObjectId id;
  // A marker that could not be added yields a null id. Callers store it all the same, which keeps
  // the marker lists in step with the pairs, and EraseMarker skips it.
  return AppendToModelSpace(entity, &id) == host::Es::Ok ? id : host::ObjectId{};
}

host::ObjectId AddWarpMarkerLine(const WarpPoint2d &from, const WarpPoint2d &to) {
  const RastLayerState *layer = RastLayerTable.current;
  return AddMarker(host::LineData{World(from), World(to)}, layer ? layer->highlightColor : 1);
}

host::ObjectId AddWarpMarkerPoint(const WarpPoint2d &at, int colour) {
  host::PointData point;
  point.position = World(at);
  return AddMarker(point, colour);
}

void EraseMarker(std::vector<host::ObjectId> &list, int i) {
  // The three lists can differ in length while a grid is being built, so each index is checked
  // against its own list.
  if (i >= 0 && i < static_cast<int>(list.size()) && list[i]) EraseDbObject(list[i]);
}

void EraseWarpMarkers(int i) {
  EraseMarker(LineMarkers, i);
  EraseMarker(SourceMarkers, i);
  EraseMarker(TargetMarkers, i);
}

void EraseAllMarkers() {
  // The longest list sets the range: a grid abandoned halfway has more target markers than lines
  // or sources.
  const size_t n = std::max({LineMarkers.size(), SourceMarkers.size(), TargetMarkers.size()});
  for (size_t i = 0; i < n; ++i) EraseWarpMarkers(static_cast<int>(i));
  LineMarkers.clear();
  SourceMarkers.clear();
  TargetMarkers.clear();
}

// Drops only the stored ids. The entities must be erased first, since afterwards index i means the
// following pair.
void RemoveMarkerEntry(int i) {
  for (auto *list : {&LineMarkers, &SourceMarkers, &TargetMarkers})
    if (i >= 0 && i < static_cast<int>(list->size())) list->erase(list->begin() + i);
}

// The run's two point lists, released on every way out.
struct PairLists {
  WarpPointArray sources, targets;
  PairLists() = default;
  PairLists(const PairLists &) = delete;
  PairLists &operator=(const PairLists &) = delete;
  ~PairLists() {
    WarpPointArrayFree(&sources);
    WarpPointArrayFree(&targets);
  }
  int count() const { return sources.logical; }
  bool append(WarpPoint2d s, WarpPoint2d t) {
    if (!WarpPointArrayAppend(&sources, s)) return false;
    if (WarpPointArrayAppend(&targets, t)) return true;
    // Both points go in or neither: if the target does not fit, the source is taken out again, so
    // count() holds for both lists.
    WarpPointArrayRemove(&sources, sources.logical - 1);
    return false;
  }
  void remove(int i) {
    WarpPointArrayRemove(&sources, i);
    WarpPointArrayRemove(&targets, i);
  }
};

// The point display the markers need, the drawing's own put back on every
// way out.
class PointDisplay {
public:
  PointDisplay() {
    // The drawing's values are read before markers() can change them, so the object must exist
    // before the first marker display is set.
    if (host::Database *db = WorkingDatabase()) {
      mode_ = db->sysVars().getInt("PDMODE");
      size_ = db->sysVars().getReal("PDSIZE");
    }
  }
  PointDisplay(const PointDisplay &) = delete;
  PointDisplay &operator=(const PointDisplay &) = delete;
  ~PointDisplay() { set(mode_, size_); }
  void markers() const { set(kMarkerPdmode, kMarkerPdsize); }

private:
  static void set(std::int64_t mode, double size) {
    if (host::Database *db = WorkingDatabase()) {
      db->sysVars().set("PDMODE", mode);
      db->sysVars().set("PDSIZE", size);
    }
  }
  std::int64_t mode_ = 0;
  double size_ = 0.0;
};

// The markers of pair i, made or (replace) remade at entry i.
void MarkPair(const WarpPoint2d &s, const WarpPoint2d &t, int i, bool replace) {
  const host::ObjectId line = AddWarpMarkerLine(s, t);
  const host::ObjectId source = AddWarpMarkerPoint(s, kSourceColour);
  const host::ObjectId target = AddWarpMarkerPoint(t, kTargetColour);
  // Replacing overwrites the stored ids without erasing their entities. ModifyPair therefore calls
  // EraseWarpMarkers first; otherwise the old markers would stay in the drawing with nothing left
  // to find them by.
  if (replace && i < static_cast<int>(LineMarkers.size())) {
    LineMarkers[i] = line;
    SourceMarkers[i] = source;
    TargetMarkers[i] = target;
    return;
  }
  LineMarkers.push_back(line);
  SourceMarkers.push_back(source);
  TargetMarkers.push_back(target);
}

// The current point: what point prompts offer, carried from pair to pair;
// each run starts at the drawing origin.
WarpPoint2d Current{0.0, 0.0};

// Source prompt of pair n: 1 a point (the current point), RTNONE Enter
// (current point kept), 0 cancelled.
int AskSource(int n, WarpPoint2d *source) {
  const std::string format = FormatText(PromptText(1006), n);
  double xy[2] = {Current.x, Current.y};
  const int r = AskPointOrKeepXY(format.c_str(), xy);
  // On Enter Current is unchanged and still becomes the source. The result lets callers differ:
  // AddPairs takes Enter as the end of the list, CommandLineMode as accepting the offered point.
  if (r == 1) Current = {xy[0], xy[1]};
  *source = Current;
  return r;
}

// A second point asked from `from` with text (formatted with from), Enter
// keeping from. 0 when cancelled.
int AskFrom(int text, const WarpPoint2d &from, WarpPoint2d *out) {
  const std::string prompt = FormatText(PromptText(text), from.x, from.y);
  const double base[2] = {from.x, from.y};
  double p1[2], p2[2] = {from.x, from.y};
  if (!AskSegmentOptional(nullptr, nullptr, nullptr, prompt.c_str(), base, p1, p2)) return 0;
  *out = {p2[0], p2[1]};
  return 1;
}

// Add: pairs until Enter at a source prompt. 0 when cancelled.
int AddPairs(PairLists &pairs) {
  for (;;) {
    WarpPoint2d source, target;
    const int r = AskSource(pairs.count() + 1, &source);
    if (r == host::RTNONE) return 1;
    if (r != 1) return 0;
    acutPrintf("\n");
    // AskSource has just made Current equal to the source, so the target is asked from there and
    // Enter gives a pair that does not move.
    if (!AskFrom(1007, Current, &target)) return 0;
    if (!pairs.append(source, target)) return 0;
    MarkPair(source, target, pairs.count() - 1, false);
  }
}

void NoSelectedPair() {
  acutPrintf("\n");
  acedPrompt(PromptText(1008));
  acutPrintf("\n");
}

// Modify pair i: a new source from the old one, then its target. 0 when cancelled.
int ModifyPair(PairLists &pairs, int i) {
  Current = pairs.sources.data[i];
  WarpPoint2d source, target;
  if (!AskFrom(1009, Current, &source)) return 0;
  // The new source is stored before the target is asked. A cancel at the next prompt leaves a
  // half-changed pair, which is harmless because the 0 makes DialogMode abandon the whole run.
  pairs.sources.data[i] = source;
  Current = source;
  acutPrintf("\n");
  if (!AskFrom(1007, Current, &target)) return 0;
  pairs.targets.data[i] = target;
  EraseWarpMarkers(i);
  MarkPair(source, target, i, true);
  RefreshByCommand();
  return 1;
}

void ClearPairs(PairLists &pairs) {
  while (pairs.count() > 0) pairs.remove(pairs.count() - 1);
  // The pairs went from the end, where no entries need shifting; the markers must go with them or
  // the indexes would no longer match.
  EraseAllMarkers();
  RefreshByCommand();
}

// Two corners; 0 when cancelled.
int AskBox(int first, int second, WarpPoint2d *a, WarpPoint2d *b) {
  ads_point p1, p2;
  acedInitGet(host::RSG_NONULL, nullptr);
  if (acedGetPoint(nullptr, PromptText(first), p1) != host::RTNORM) return 0;
  // acedInitGet holds for one input call only, so Enter has to be refused again for the second
  // corner.
  acedInitGet(host::RSG_NONULL, nullptr);
  if (acedGetCorner(p1, PromptText(second), p2) != host::RTNORM) return 0;
  *a = {p1[0], p1[1]};
  *b = {p2[0], p2[1]};
  return 1;
}

// Generate grid: target points over a region, then where each lies in the
// raster. 0 when cancelled (every marker gone).
int GridPairs(PairLists &pairs) {
  // Starting from empty lists makes the index of a grid point equal to the index of its later
  // pair.
  ClearPairs(pairs);
  acutPrintf("\n");
  WarpPoint2d a, b;
  if (!AskBox(1010, 1011, &a, &b)) return 0;
  // The corners may be picked in any order, so the region is sorted into minimum and maximum.
  const double xmin = std::min(a.x, b.x), xmax = std::max(a.x, b.x), ymin = std::min(a.y, b.y),
               ymax = std::max(a.y, b.y);
  std::vector<WarpPoint2d> grid;
  for (;;) {
    WarpPoint2d c1, c2;
    if (!AskBox(1012, 1013, &c1, &c2)) return 0;
    // Only the width and height of the second box count, not where it was drawn. If no grid points
    // come back, a message is shown and that box is asked again, while the region is kept.
    grid = WarpGridPoints(xmin, ymin, xmax, ymax, std::abs(c2.x - c1.x), std::abs(c2.y - c1.y));
    if (!grid.empty()) break;
    acutPrintf("\n");
    acedPrompt(PromptText(1014));
    acutPrintf("\n");
  }
  // All targets are marked before the first source is asked, so the whole grid is visible
  // meanwhile. The loop below runs in the same order, which lines up the source and line markers
  // with these.
  for (const WarpPoint2d &p : grid) TargetMarkers.push_back(AddWarpMarkerPoint(p, kTargetColour));
  for (const WarpPoint2d &target : grid) {
    Current = target;
    WarpPoint2d source;
    // Enter keeps the target itself as the source, fixing that point in place. Leaving here with 0
    // also covers a failed append; DialogMode then erases the markers drawn so far.
    if (!AskFrom(1009, target, &source) || !pairs.append(source, target)) return 0;
    LineMarkers.push_back(AddWarpMarkerLine(source, target));
    SourceMarkers.push_back(AddWarpMarkerPoint(source, kSourceColour));
  }
  return 1;
}

// One dialog action; 0 when the run is to be abandoned.
int Act(PairLists &pairs) {
  switch (action) {
  case WARPDLG_ADD_POINT_PAIRS: return AddPairs(pairs);
  case WARPDLG_DELETE_POINT_PAIR:
    if (selectedIndex == -1) NoSelectedPair();
    else if (pairs.count() > 0) {
      // The pair goes first, then its entities, then its marker entries. Erasing after
      // RemoveMarkerEntry would hit the next pair's markers.
      pairs.remove(selectedIndex);
      EraseWarpMarkers(selectedIndex);
      RefreshByCommand();
      RemoveMarkerEntry(selectedIndex);
    }
    return 1;
  case WARPDLG_MODIFY_POINT:
    if (selectedIndex == -1) NoSelectedPair();
    else if (selectedIndex >= 0 && selectedIndex < pairs.count()) return ModifyPair(pairs, selectedIndex);
    return 1;
  case WARPDLG_CLEAR_ALL_POINTS: ClearPairs(pairs); return 1;
  case WARPDLG_GENERATE_GRID: return GridPairs(pairs);
  default: return 1;
  }
}

int RunWarp(PairLists &pairs, const PointDisplay &) {
  // The markers go first, so they are gone on each way out below, including the failures.
  EraseAllMarkers();
  if (pairs.count() == 0) {
    acedPrompt(PromptText(1016));
    acutPrintf("\n");
    return 0;
  }
  const int n = pairs.count();
  // The nothrow form gives null when memory runs out, which the test below turns into a message.
  // The arrays stay owned here for the length of the engine call.
  std::unique_ptr<G_POINT[]> sources(new (std::nothrow) G_POINT[n]), targets(new (std::nothrow) G_POINT[n]);
  if (!sources || !targets) {
    acedPrompt(PromptText(1018));
    acutPrintf("\n");
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const double s[2] = {pairs.sources.data[i].x, pairs.sources.data[i].y};
    const double t[2] = {pairs.targets.data[i].x, pairs.targets.data[i].y};
    // The lists hold drawing coordinates, but the engine works on raster pixels.
    sources[i] = PixelPoint(s);
    targets[i] = PixelPoint(t);
  }
  acutPrintf("\n");
  acedPrompt(PromptText(1017));
  acutPrintf("\n");
  const RastLayerState *layer = RastLayerTable.current;
  // A warpMethod of 1 is passed on; any other value, or no current layer, means 2.
  reditWarp record{layer && layer->warpMethod == 1 ? 1 : 2, n, sources.get(), targets.get()};
  if (RasterEdit(REDIT_WARP, &record) != 0) {
    acedPrompt(PromptText(1018));
    acutPrintf("\n");
    return 0;
  }
  ZevRefreshImage();
  return 1;
}

int DialogMode(PairLists &pairs, const PointDisplay &display) {
  int16_t editRequested = 1;
  SetWarpDialogPrompts(nullptr, warpIdToPrompt);
  if (!WarpDialog(nullptr, &action, &editRequested, &pairs.sources, &pairs.targets, &selectedIndex)) return 0;
  display.markers();
  // Each round carries out the chosen action and shows the dialog again with the changed lists. OK
  // sets editRequested to 0 and leads to the warp; a cancelled action or dialog erases the markers
  // and ends the run. OK on the very first showing skips the loop, and RunWarp then finds no
  // pairs.
  while (editRequested == 1) {
    if (!Act(pairs) ||
        !WarpDialog(nullptr, &action, &editRequested, &pairs.sources, &pairs.targets, &selectedIndex)) {
      EraseAllMarkers();
      return 0;
    }
  }
  return RunWarp(pairs, display);
}

int CommandLineMode(PairLists &pairs, const PointDisplay &display) {
  acutPrintf("\n");
  // Enter, zero and negative numbers are refused at the prompt; 1 gets through and is turned away
  // below.
  acedInitGet(host::RSG_NONULL | host::RSG_NOZERO | host::RSG_NONEG, nullptr);
  int n = 0;
  if (acedGetInt(PromptText(1015), &n) != host::RTNORM) return 0;
  if (n < 2) {
    acedPrompt(PromptText(1016));
    acutPrintf("\n");
    return 0;
  }
  display.markers();
  for (int i = 1; i <= n; ++i) {
    WarpPoint2d source, target;
    const int r = AskSource(i, &source);
    // Enter is a valid answer here and uses the current point, unlike in AddPairs, because the
    // number of pairs is already fixed.
    if (r != 1 && r != host::RTNONE) {
      EraseAllMarkers();
      return 0;
    }
    acutPrintf("\n");
    if (!AskFrom(1007, Current, &target) || !pairs.append(source, target)) {
      EraseAllMarkers();
      return 0;
    }
    // The prompts count pairs from 1, the marker lists from 0.
    MarkPair(source, target, i - 1, false);
  }
  return RunWarp(pairs, display);
}

} // namespace

const char *warpIdToPrompt(int id) {
  // Unused entries hold 0 and are skipped, so id 0 finds nothing. Id 5101 stands at index 18 and
  // takes text 137.
  for (int i = 0; i < 200; ++i)
    if (WarpTexts.ids[i] != 0 && WarpTexts.ids[i] == id) return GetPromptText(DialogPromptTable, WarpTexts.numbers[i]);
  return nullptr;
}

int GWARP() {
  if (!EditPrologue()) return 0;
  PairLists pairs;
  Current = {0.0, 0.0};
  // Only the ids are dropped here. The entities they named were erased when the run that drew them
  // ended.
  LineMarkers.clear();
  SourceMarkers.clear();
  TargetMarkers.clear();
  // Lives until the chosen mode has returned, so the drawing's point display comes back on either
  // path.
  const PointDisplay display;
  CachedDialogFlags = DialogUsageFlags();
  if (AcadMajorVersion > 11 && (CachedDialogFlags & 1) != 0) return DialogMode(pairs, display);
  return CommandLineMode(pairs, display);
}
