// REDIT_WARP: the current image rubber-sheeted by pairs of control points.
// The warped picture is made beside the current image and replaces it only
// when it is whole, through the current image's undo journal, so that running
// out of memory anywhere leaves the picture and the journal as they were and
// REDIT_UNDO gives the unwarped picture back.
#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "engine/warpmap.h"
#include "engine/warpmesh.h"
#include "engine/warppass.h"

namespace {

// The current image's tiles become the output's; the old ones stay in the
// journal, each of the output's stored tiles taking a tile of the current
// image's pool. The tiles are taken while the last edit can still be undone, so
// that once the journal is reset the replacement cannot fail.
int32_t replaceCurrent(rastImage output) {
  rastImage c = engine.current;
  if (!rastUndoProtectImage(c) || !ReserveTiles(c, storedTileCount(output), "warpImage"))
    return REDIT_ST_NO_MEMORY;
  rastUndoResetImage(engine.selection);
  rastUndoDisableImage(engine.selection);
  rastClearImage(engine.selection);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  paintImage(c, engine.background);
  rastClearImage(c);
  rastOrImage(c, output, 1);
  paintImage(c, engine.foreground);
  return REDIT_OK;
}

// The warp takes the whole picture: an open selection goes back into the
// current image first. What a selection closed without being merged left in
// the selection image (white speckles are copies, not pixels) is warped with
// it from a copy, so that a warp that fails leaves both images as they were.
// False when memory ran out.
bool gatherPicture(OwnedImage& gathered, rastImage& source) {
  if (!mergeSelectionBack()) return false;
  const SelectionState& s = engine.sel;
  rastImage selection = engine.selection;
  source = engine.current;
  if ((s.speckle && s.speckleMode == 0) || rastImageIsAllWhite(selection)) return true;
  gathered.reset(rastCopyImage(engine.current));
  source = gathered.get();
  return gathered && rastOrImage(source, selection, 0) != 0;
}

int32_t warpCurrent(const WarpMesh& mesh, bool fill) {
  for (WarpTriangle* t = mesh.head; t; t = t->next) ComputeWarpAffine(t);
  OwnedImage gathered;
  rastImage source;
  if (!gatherPicture(gathered, source)) return REDIT_ST_NO_MEMORY;
  OwnedImage output(rastAllocRegisterImage(engine.current));
  if (!output || !WarpForwardPass(mesh, source, output.get())) return REDIT_ST_NO_MEMORY;
  if (fill) WarpFillPass(mesh, source, output.get());
  return replaceCurrent(output.get());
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
