// Image API: creating, copying, resizing and freeing pictures, graphics
// contexts, undo control, packing, size, resolution and bounds queries, the
// last-error word and pixel queries.
#include <cstdint>

#include "korvane/boolean.h"
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/rowaccess.h"

namespace {

// Checks picture and graphics context handles, converts between the API's doubles and the integers
// and floats the pictures hold, and leaves the real work to the picture functions. A refused call
// answers 0 or null before the picture is touched. The queries and setters read and write the
// picture's or context's fields directly, and the last-error word is process state that the calls
// near the end read and reset. The last two functions serve the scaling and rotation code: one
// stores scaled rows, the other picks a copy or the picture itself.
constexpr double kMaxSize = 2147483647.0;

// Turns away sizes above 2147483647. Being a negated comparison it lets a NaN through as well as a
// negative, so round_size receives both.
bool sizeFits(double v) { return !(v > kMaxSize); }

// A protected picture's undo calls answer 1 whatever the journal did.
template <class Op>
int32_t undoCall(rastImage image, const char* name, Op op) {
  if (!api_image(image, name)) return 0;
  op(image);
  return 1;
}

// Tested on the doubles, before truncation: with 100 columns an x of 99.9 is inside and becomes
// column 99, while -0.5 is outside although truncation would make it 0. A NaN is outside.
bool pointInside(const TPicture* p, const G_POINT* point) {
  return point->x >= 0 && point->x < double(p->columns) && point->y >= 0 &&
         point->y < double(p->rows);
}

}  // namespace

rastImage rastAllocImage(double rows, double columns) {
  if (!sizeFits(rows) || !sizeFits(columns)) {
    rastFail(RAST_ERR_SIZE, "rastAllocImage");
    return nullptr;
  }
  // A negative size passes as a huge unsigned one, which the allocator refuses.
  return AllocTPicture(uint32_t(round_size(rows)), uint32_t(round_size(columns)));
}

rastImage rastAllocRegisterImage(rastImage image) {
  if (!api_image(image, "rastAllocRegisterImage")) return nullptr;
  return AllocRegisterTPicture(image);
}

int32_t rastFreeImage(rastImage image) {
  if (!api_image(image, "rastFreeImage")) return 0;
  FreeTPicture(image);
  return 1;
}

// The width is kept as a whole number, rounded by round_size.
int32_t rastSetGCLineWidth(rastGC gc, double width) {
  if (!api_gc(gc, "rastSetGCLineWidth")) return 0;
  gc->lineWidth = round_size(width);
  return 1;
}

int32_t rastSetGCColor(rastGC gc, int32_t colour) {
  constexpr const char* kName = "rastSetGCColor";
  // Colours are the two values 0 and 1; for another value the context keeps the colour it had.
  if (!api_gc(gc, kName) || !api_value(colour == 0 || colour == 1, kName)) return 0;
  gc->colour = colour;
  return 1;
}

// The 0 for a refused context is also a valid colour, so the result alone does not tell them
// apart.
int32_t rastGetGCColor(rastGC gc) {
  if (!api_gc(gc, "rastGetGCColor")) return 0;
  return gc->colour;
}

int32_t rastClearImage(rastImage image) {
  if (!api_image(image, "rastClearImage")) return 0;
  ClearTPicture(image);
  return 1;
}

rastImage rastCopyImage(rastImage image) {
  if (!api_image(image, "rastCopyImage")) return nullptr;
  return CopyTPicture(image);
}

rastImage rastResizeImage(rastImage image, double rows, double columns) {
  constexpr const char* kName = "rastResizeImage";
  if (!api_image(image, kName)) return nullptr;
  if (!sizeFits(rows) || !sizeFits(columns)) {
    rastFail(RAST_ERR_SIZE, kName);
    return nullptr;
  }
  TPicture* resized =
      ResizeTPicture(image, uint32_t(round_size(rows)), uint32_t(round_size(columns)));
  // ResizeTPicture signals failure by handing back the picture it was given. That becomes null
  // here, and the caller still owns image.
  return resized == image ? nullptr : resized;
}

int32_t rastApplyPattern(rastImage image, rastGC gc) {
  constexpr const char* kName = "rastApplyPattern";
  if (api_image(image, kName) && api_gc(gc, kName)) rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
  return 0;
}

int32_t rastApplyImage(rastImage image, rastImage second, rastGC gc) {
  constexpr const char* kName = "rastApplyImage";
  if (api_image(image, kName) && api_image(second, kName) && api_gc(gc, kName))
    rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
  return 0;
}

// Unlike the undo calls below that go through undoCall, this one passes on the picture function's
// own answer.
int32_t rastUndoProtectImage(rastImage image) {
  if (!api_image(image, "rastUndoProtectImage")) return 0;
  return UndoProtectTPicture(image);
}

int32_t rastUndoDisableImage(rastImage image) {
  return undoCall(image, "rastUndoDisableImage", UndoDisableTPicture);
}

int32_t rastUndoEnableImage(rastImage image) {
  return undoCall(image, "rastUndoEnableImage", UndoEnableTPicture);
}

int32_t rastUndoAbandonImage(rastImage image) {
  return undoCall(image, "rastUndoAbandonImage", UndoAbandonTPicture);
}

int32_t rastUndoResetImage(rastImage image) {
  return undoCall(image, "rastUndoResetImage", UndoResetTPicture);
}

int32_t rastUndoToggleImage(rastImage image) {
  return undoCall(image, "rastUndoToggleImage", UndoToggleTPicture);
}

int32_t rastUndoInquireImage(rastImage image, rastImage target) {
  constexpr const char* kName = "rastUndoInquireImage";
  if (!api_image(image, kName) || !api_image(target, kName)) return 0;
  // The journal's entries are found in the target by their directory offset.
  if (!api_value(target->rows == image->rows && target->columns == image->columns, kName))
    return 0;
  return UndoInquireTPicture(image, target);
}

int32_t rastPackBlackImage(rastImage image) {
  if (!api_image(image, "rastPackBlackImage")) return 0;
  PackBlackTPicture(image);
  return 1;
}

int32_t rastPackWhiteImage(rastImage image) {
  if (!api_image(image, "rastPackWhiteImage")) return 0;
  PackWhiteTPicture(image);
  return 1;
}

// A 0 means either not all black or a refused picture; rastImageIsAllWhite answers in the same
// way.
int32_t rastImageIsAllBlack(rastImage image) {
  if (!api_image(image, "rastImageIsAllBlack")) return 0;
  return TPictureIsAllBlack(image);
}

int32_t rastImageIsAllWhite(rastImage image) {
  if (!api_image(image, "rastImageIsAllWhite")) return 0;
  return TPictureIsAllWhite(image);
}

double rastGetImageHeight(rastImage image) {
  if (!api_image(image, "rastGetImageHeight")) return 0.0;
  return double(image->rows);
}

double rastGetImageWidth(rastImage image) {
  if (!api_image(image, "rastGetImageWidth")) return 0.0;
  return double(image->columns);
}

double rastGetImageRowDPI(rastImage image) {
  if (!api_image(image, "rastGetImageRowDPI")) return 0.0;
  return double(image->rowDPI);
}

double rastGetImageColumnDPI(rastImage image) {
  if (!api_image(image, "rastGetImageColumnDPI")) return 0.0;
  return double(image->columnDPI);
}

int32_t rastGetImageBounds(rastImage image, double* xmin, double* ymin, double* xmax,
                           double* ymax) {
  constexpr const char* kName = "rastGetImageBounds";
  if (!api_image(image, kName) || !api_arg(xmin, kName) || !api_arg(ymin, kName) ||
      !api_arg(xmax, kName) || !api_arg(ymax, kName))
    return 0;
  uint32_t c0, r0, c1, r1;
  // The bounds come in whole 32-pixel tiles, so the last column or row can lie past the picture's
  // edge and is cut back below: in a picture 100 columns wide, a last column of 127 becomes 99. A
  // blank picture gives a last column of 0 and still answers 1.
  GetTPictureBounds(image, &c0, &r0, &c1, &r1);
  *xmin = c0;
  *ymin = r0;
  *xmax = c1 < image->columns ? c1 : image->columns - 1;
  *ymax = r1 < image->rows ? r1 : image->rows - 1;
  return 1;
}

// Resolutions are stored as floats, so a value may read back slightly changed: 300.1 returns as
// about 300.100006.
int32_t rastSetImageDPI(rastImage image, double rowDPI, double columnDPI) {
  if (!api_image(image, "rastSetImageDPI")) return 0;
  image->rowDPI = float(rowDPI);
  image->columnDPI = float(columnDPI);
  return 1;
}

// Reading leaves the word as it is; rastClearLastError puts it back to RAST_OK.
rastErrorCode rastGetLastError() { return rastLastError; }

int32_t rastIsLastError(int32_t code) { return rastLastError == code ? 1 : 0; }

void rastClearLastError() { rastLastError = RAST_OK; }

int32_t rastFindClosestBlackPixel(rastImage image, const G_POINT* point, G_POINT* found) {
  constexpr const char* kName = "rastFindClosestBlackPixel";
  if (!api_image(image, kName) || !api_arg(point, kName) || !api_arg(found, kName)) return 0;
  int32_t x, y;
  // The start point is passed on without a test against the picture's size. When no pixel is
  // found, found keeps its old contents; because point is read before found is written, both may
  // be the same variable.
  if (!FindClosestBlackPixelTPicture(image, trunc_to_int32(point->x), trunc_to_int32(point->y),
                                     &x, &y))
    return 0;
  found->x = x;
  found->y = y;
  return 1;
}

int32_t rastPixelIsBlack(rastImage image, const G_POINT* point) {
  constexpr const char* kName = "rastPixelIsBlack";
  if (!api_image(image, kName) || !api_arg(point, kName)) return 0;
  // Outside the picture counts as white: 0 here, 1 in rastPixelIsWhite. For a refused argument
  // both calls answer 0, so one is not simply the negation of the other.
  if (!pointInside(image, point)) return 0;
  return PixelIsWhiteTPicture(image, int32_t(point->x), int32_t(point->y)) ? 0 : 1;
}

int32_t rastPixelIsWhite(rastImage image, const G_POINT* point) {
  constexpr const char* kName = "rastPixelIsWhite";
  if (!api_image(image, kName) || !api_arg(point, kName)) return 0;
  if (!pointInside(image, point)) return 1;
  return PixelIsWhiteTPicture(image, int32_t(point->x), int32_t(point->y));
}

// The row callback given to ScaleTPictureWindow. Each call stores the row now in the shared buffer
// and returns that same buffer for the next one; null reports a row outside the target or a failed
// store. Starting at row 5 of an 8-row target, three calls fill rows 5, 6 and 7 and a fourth gets
// null.
int32_t* rastScaleSlineSink(void* context) {
  auto* sink = static_cast<rastScaleSinkContext*>(context);
  // The sign is tested first, since the cast would turn a negative row into a huge one.
  if (sink->row < 0 || uint32_t(sink->row) >= sink->target->rows) return nullptr;
  if (!PutSlineTPicture(sink->target, uint32_t(sink->row), sink->sline, 1)) return nullptr;
  ++sink->row;
  return sink->sline;
}

// Without copy the result is the caller's own picture, so it must not be freed as if it were a
// second one. With copy it is a new picture, or null when copying fails.
rastImage rastCopyOrSelf(int32_t copy, rastImage image) {
  return copy ? rastCopyImage(image) : image;
}
