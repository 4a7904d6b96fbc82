// The transform and drawing commands' handlers, the statuses only they give,
// and the picture helpers they share: replacing a picture by its transformed
// copy, and telling a failure for lack of memory.
#pragma once

#include <cstdint>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"

enum : int32_t {
  REDIT_ST_DRAW_NO_MEMORY = 22,
  REDIT_ST_BAD_SCALE = 29,
};

// Drawing into the draw target, and the end of speckle removal.
int32_t drawPolygon(reditPolygon* record);
int32_t drawLine(reditLine* record);
int32_t drawArc(reditArc* record);
int32_t drawCircle(reditCircle* record);
int32_t drawPline(reditPLine* record);
int32_t drawPoint(reditPoint* record);
int32_t drawFont(reditPolygon* record);
int32_t endSpeckle();

// Whole-image commands.
int32_t cropImage(reditCrop* record);
int32_t flipImage(reditFlip* record);
int32_t invertImage();
int32_t resizeImage(reditResize* record);
int32_t turnImage(reditTurn* record);
int32_t centerImage(reditPoint* record);
// Rubber-sheets the current image by the record's control-point pairs.
int32_t warpImage(reditWarp* record);

// Measurement; the current image is left as it is. The width of the line
// nearest to the point (20 on a white picture, 27 without memory, 0 with the
// width unchanged when it cannot be measured), and the size of the segment
// traced at the point into the first register image (7 when none, 27).
int32_t measureWidth(reditPoint* record);
int32_t measureSpeckleSize(reditPoint* record);
// The offset of the snap point from the pick, in snap-picture pixels, and the
// mode that found it; 7 when nothing was found or the search failed.
int32_t snapPoint(reditSnap* record);

// Selection transforms.
int32_t transformSelection(int32_t code, void* record);
int32_t copySelection(reditCopy* record);
int32_t deskewSelection(reditDeskew* record);
int32_t arraySelection(int32_t code, void* record);
int32_t scaleSelectionPicture(reditSSelection* record, bool pickCounted);

// The transforms run on copies: the picture given is freed and replaced only
// when the result exists, so a failure never leaves a handle of unknown fate.
bool replaceBy(rastImage& image, rastImage result);
bool memoryRanOutLast();
// The picture's stored tiles (neither all white nor all black).
uint64_t storedTileCount(rastImage picture);
// Commit of a transformed selection held in the first register image. With
// keptOldPlace (copies) the journal is taken back only when the merge into the
// current image itself failed.
int32_t commitTransformed(bool keptOldPlace);
