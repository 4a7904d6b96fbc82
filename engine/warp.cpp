// REDIT_WARP: the current image rubber-sheeted by pairs of control points.
// The warped picture is made beside the current image and replaces it only
// when it is whole, through the current image's undo journal, so that running
// out of memory anywhere leaves the picture as it was and REDIT_UNDO gives
// the unwarped picture back.
#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "engine/warpmap.h"
#include "engine/warpmesh.h"
#include "engine/warppass.h"

namespace {

// The current image's tiles become the output's; the old ones stay in the
// journal. On failure the journal puts them back.
int32_t replaceCurrent(rastImage output) {
  rastImage c = engine.current;
  if (!rastUndoProtectImage(c)) return REDIT_ST_NO_MEMORY;
  rastUndoResetImage(engine.selection);
  rastUndoDisableImage(engine.selection);
  rastClearImage(engine.selection);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  paintImage(c, engine.background);
  rastClearImage(c);
  const bool replaced = rastOrImage(c, output, 1) != 0;
  if (!replaced) {
    rastUndoToggleImage(c);
    rastUndoResetImage(c);
  }
  paintImage(c, engine.foreground);
  return replaced ? REDIT_OK : REDIT_ST_NO_MEMORY;
}

// The warp takes the whole picture: an open selection goes back into the
// current image, and so does what a selection closed without being merged
// left in the selection image (white speckles are copies, not pixels). A
// consuming OR that fails leaves every pixel in one of the two images.
bool gatherPicture() {
  if (!mergeSelectionBack()) return false;
  const SelectionState& s = engine.sel;
  rastImage selection = engine.selection;
  if ((s.speckle && s.speckleMode == 0) || rastImageIsAllWhite(selection)) return true;
  rastUndoDisableImage(selection);
  return rastOrImage(engine.current, selection, 1) != 0;
}

int32_t warpCurrent(const WarpMesh& mesh, bool fill) {
  for (WarpTriangle* t = mesh.head; t; t = t->next) ComputeWarpAffine(t);
  if (!gatherPicture()) return REDIT_ST_NO_MEMORY;
  rastImage output = rastAllocRegisterImage(engine.current);
  if (!output) return REDIT_ST_NO_MEMORY;
  int32_t status = REDIT_ST_NO_MEMORY;
  if (WarpForwardPass(mesh, engine.current, output)) {
    if (fill) WarpFillPass(mesh, engine.current, output);
    status = replaceCurrent(output);
  }
  rastFreeImage(output);
  return status;
}

}  // namespace

int32_t warpImage(reditWarp* record) {
  rastImage c = engine.current;
  if (REDIT_WARP_NUMBER_OF_POINTS(record) <= 0 || !c) return REDIT_OK;
  WarpMesh mesh;
  const int32_t built = BuildWarpMesh(record, rastGetImageWidth(c), rastGetImageHeight(c), &mesh);
  // Other types warp nothing, but their points are normalised all the same.
  const int32_t type = REDIT_WARP_TYPE(record);
  const bool warps = type == 1 || type == 2;
  if (built == WARP_MESH_NO_MEMORY) return warps ? REDIT_ST_NO_MEMORY : REDIT_OK;
  if (built == WARP_MESH_EMPTY) return REDIT_OK;
  const int32_t status = warps ? warpCurrent(mesh, type == 1) : REDIT_OK;
  FreeWarpMesh(&mesh);
  return status;
}
