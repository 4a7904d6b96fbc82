// The display path: the engine paints a change as runs of set pixels per
// row; the callbacks apply them to a copy of the target definition's pixels,
// which at the end of the paint replaces the definition's buffer. Closing the
// written definition is what makes the host show the change.
#include "plugin/images/display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/commands/enginedisplay.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/dbhelpers.h"

namespace {

// The engine's row buffer: at least this many integers plus the end pair.
constexpr size_t kMinRowBuffer = 8192;

std::unique_ptr<int32_t[]> RowBuffer;
size_t RowBufferCapacity = 0;
DisplayContext Context{0, nullptr};
bool Pending = false;
// The paint could not start for want of memory: its end tells the engine.
bool PaintOutOfMemory = false;
int WriteMode = 1;

// The paint under way: a copy of the target definition's pixels made when
// the paint starts, each row's runs applied to it as the engine hands the row
// over. Keeping every row's runs to the end held many times the page for a
// dense drawing; the copy holds one page.
struct PaintCopy {
  host::ObjectId definition;
  std::shared_ptr<host::PixelBuffer> pixels; // null: the definition had none to paint
};
PaintCopy Paint;

// One row of the engine's runs (pairs up to the end pair, never past limit
// integers) applied to the painted copy; rows outside it are ignored.
void paintRow(int32_t row, const int32_t *runs, size_t limit) {
  host::PixelBuffer &pixels = *Paint.pixels;
  if (row < 0 || row >= pixels.height()) return;
  for (size_t n = 0; n + 1 < limit && runs[n] != -1 && runs[n + 1] != -1; n += 2)
    SetRunBits(runs[n], runs[n + 1], pixels.row(row), pixels.width());
}

// The engine's colour callback has no result; the display's answers one.
void colourCallback(int32_t colour, int32_t second) { DrawingColor(colour, second); }

// The definition shown by an image entity; null when it cannot be opened.
host::ObjectId definitionOf(host::Database &db, host::ObjectId image) {
  auto ent = db.open<host::Entity>(image, host::OpenMode::ForRead);
  if (!ent) return {};
  const auto *data = std::get_if<host::ImageData>(&ent->data());
  return data != nullptr ? data->definition : host::ObjectId{};
}

// How a paste ended: only running out of memory is told to the engine, which
// then takes its change back; an image that cannot be opened says so itself.
enum class Paste { Done, Failed, OutOfMemory };

// Pastes the painted copy into the target's definition.
Paste pasteRuns(host::ObjectId target) {
  host::Database *db = WorkingDatabase();
  const host::ObjectId defId = db != nullptr ? definitionOf(*db, target) : host::ObjectId{};
  if (defId.isNull()) {
    acutPrintf(" Can't open image\n");
    return Paste::Failed;
  }
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite);
  if (!def) {
    acutPrintf("%s", acadErrorStatusText(def.status()));
    acutPrintf(" Can't open image def for write\n");
    return Paste::Failed;
  }
  if (!def->isLoaded()) {
    def.abandon();
    acutPrintf(" Can't open image (IeImg)\n");
    return Paste::Failed;
  }
  const host::PixelBuffer &old = *def->pixels();
  const bool valid = old.model() == host::PixelModel::Bitonal && !old.empty();
  // The painted copy is of this definition as it was when the paint began.
  if (!valid || Paint.pixels == nullptr || Paint.definition != defId || Paint.pixels->width() != old.width() ||
      Paint.pixels->height() != old.height()) {
    def.abandon();
    acutPrintf("\n pImage not valid\n");
    return Paste::Failed;
  }
  std::shared_ptr<host::PixelBuffer> fresh = std::move(Paint.pixels);
  const int w = fresh->width(), h = fresh->height();
  def->setPixels(std::move(fresh), w, h);
  def->modified = true;
  return Paste::Done;
}

// The painted copy pasted, or the definition left as it was.
Paste drawRuns(host::ObjectId target) {
  if (!Pending) return PaintOutOfMemory ? Paste::OutOfMemory : Paste::Failed;
  Pending = false;
  Paste result = Paste::OutOfMemory;
  try {
    result = pasteRuns(target);
  } catch (const std::bad_alloc &) {
    acutPrintf("\n  Error: Out of memory\n");
  }
  Paint = {};
  return result;
}

} // namespace

// ---- installing --------------------------------------------------------------

size_t DrawBufferCapacity() { return RowBufferCapacity; }

int PrepareDisplay(double width, double height) {
  size_t n = static_cast<size_t>(std::max(std::max(width, height), 0.0));
  n = std::max(n, kMinRowBuffer);
  if (RowBufferCapacity < n + 2) {
    RowBuffer.reset();
    RowBufferCapacity = 0;
    try {
      RowBuffer.reset(new int32_t[n + 2]);
    } catch (const std::bad_alloc &) {
      ReportError(1);
      return 0;
    }
    RowBufferCapacity = n + 2;
  }
  RowBuffer[0] = RowBuffer[1] = -1;
  Context.row = 0;
  Context.buffer = RowBuffer.get();
  ZevSetDrawCallbacks();
  return 1;
}

void ZevSetDrawCallbacks() {
  ReditSetDisplayFunction(0, RowBuffer.get(), &Context, colourCallback, DrawingInitializer, DrawingSline,
                          DrawingTerminator);
}

void ZevClearDrawCallbacks() { ReditClearDisplayFunction(); }

void ZevCancelPick() {
  ZevClearDrawCallbacks();
  RasterEdit(REDIT_CANCEL, nullptr);
  ZevSetDrawCallbacks();
}

void FreeDrawBuffer() {
  RowBuffer.reset();
  RowBufferCapacity = 0;
  Context.buffer = nullptr;
}

// ---- the callbacks -------------------------------------------------------------

// Background clears; in the pick image only the highlight sets.
int DrawingColor(int32_t colour, int32_t /*second*/) {
  WriteMode = colour == 2 ? 0 : 1;
  if (GetZevState().GetMode() == 2) {
    if (colour == 0) WriteMode = 0;
    return 0;
  }
  return GetZevState().GetMode();
}

int32_t DrawingInitializer(void *context, int32_t top, int32_t, int32_t, int32_t) {
  if (context == nullptr) {
    acutPrintf(" DrawingInitializer() Context is NULL\n");
    return 0;
  }
  static_cast<DisplayContext *>(context)->row = top;
  // Nothing thrown may pass back through the engine.
  try {
    return PreparePaint(GetZevState().GetTargetId());
  } catch (const std::bad_alloc &) {
    acutPrintf(" Out of memory\n");
    PaintOutOfMemory = true;
    return 0;
  }
}

int32_t *DrawingSline(void *context) {
  auto *c = static_cast<DisplayContext *>(context);
  // The scan stops at the end pair, and never past the row buffer's end.
  const size_t limit = c->buffer == RowBuffer.get() ? RowBufferCapacity : SIZE_MAX;
  if (Pending && Paint.pixels != nullptr && c->buffer != nullptr) paintRow(c->row, c->buffer, limit);
  ++c->row;
  return c->buffer;
}

int32_t DrawingTerminator(void *context) {
  if (context != nullptr) static_cast<DisplayContext *>(context)->row = 0;
  const CZevState &state = GetZevState();
  try {
    if (!state.GetPickImageId().isNull()) MoveToTop(state.GetPickImageId());
  } catch (const std::bad_alloc &) {
    acutPrintf(" Out of memory\n");
  }
  return drawRuns(state.GetTargetId()) == Paste::OutOfMemory ? 0 : 1;
}

// ---- drawing and copying ------------------------------------------------------

int PreparePaint(host::ObjectId target) {
  host::Database *db = WorkingDatabase();
  const host::ObjectId def = db != nullptr ? definitionOf(*db, target) : host::ObjectId{};
  if (def.isNull()) {
    acutPrintf(" Can't open image\n");
    return 0;
  }
  Paint = {};
  Pending = false;
  PaintOutOfMemory = false;
  auto d = db->open<host::ImageDef>(def, host::OpenMode::ForRead);
  if (!d) {
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  // A definition without bitonal pixels has nothing to paint into; the end of
  // the paint says so.
  if (d->isLoaded() && d->pixels()->model() == host::PixelModel::Bitonal && !d->pixels()->empty()) {
    const host::PixelBuffer &old = *d->pixels();
    auto copy = std::make_shared<host::PixelBuffer>();
    if (const host::PixelStatus made = copy->create(old.model(), old.width(), old.height());
        made != host::PixelStatus::Ok) {
      acutPrintf(" Out of memory\n");
      PaintOutOfMemory = made == host::PixelStatus::NoMemory;
      return 0;
    }
    copy->setResolution(old.xResolution(), old.yResolution(), old.resolutionUnit());
    std::memcpy(copy->data(), old.data(), old.byteSize());
    Paint.pixels = std::move(copy);
  }
  Paint.definition = def;
  Pending = true;
  return 1;
}

// The painted copy replaces the definition's buffer only when whole: copies
// of the old one (undo) keep what they showed, and a paint that runs out of
// memory leaves the definition as it was.
int ZevDraw(host::ObjectId target) { return drawRuns(target) == Paste::Done ? 1 : 0; }

int CopyImageToEngine() {
  if (!IsImageActive()) return 0;
  if (!CopyDefImageToEngine(GetZevState().GetImageDefId())) {
    acutPrintf("CopyFromIeImage failed\n");
    return 0;
  }
  return 1;
}

int CopyDefImageToEngine(host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  // Read only: nothing of the definition changes.
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
  if (!def) {
    acutPrintf(" Can't open image def for write: %s \n", acadErrorStatusText(def.status()));
    return 0;
  }
  if (!def->isLoaded()) {
    acutPrintf(" Can't open image (IeImg): %s \n", acadErrorStatusText(host::Es::InvalidInput));
    return 0;
  }
  const host::PixelBuffer &pixels = *def->pixels();
  if (pixels.model() != host::PixelModel::Bitonal) {
    acutPrintf("\n pImage not valid\n");
    return 0;
  }
  std::vector<uint32_t> words;
  try {
    words.assign((static_cast<size_t>(pixels.width()) + 31) / 32, 0);
  } catch (const std::bad_alloc &) {
    acutPrintf("\n Failed to create pipe\n");
    return 0;
  }
  for (int y = 0; y < pixels.height(); ++y) {
    std::memcpy(words.data(), pixels.row(y), pixels.rowBytes());
    ReditPutRow(y, words.data());
  }
  return 1;
}

// ---- the runs --------------------------------------------------------------------

// Whole bytes are set or cleared at once; the columns are clipped to the row
// so that a run reaching past the width never writes beyond it.
void SetRunBits(int32_t first, int32_t end, uint8_t *row, int32_t width) {
  first = std::max(first, 0);
  end = std::min(end, width);
  if (first >= end) return;
  const bool set = WriteMode == 1;
  auto apply = [&](int32_t byte, uint8_t mask) {
    if (set)
      row[byte] |= mask;
    else
      row[byte] &= static_cast<uint8_t>(~mask);
  };
  const int32_t firstByte = first >> 3, lastByte = (end - 1) >> 3;
  const auto headMask = static_cast<uint8_t>(0xFFu >> (first & 7));
  const auto tailMask = static_cast<uint8_t>(0xFFu << (7 - ((end - 1) & 7)));
  if (firstByte == lastByte) {
    apply(firstByte, headMask & tailMask);
    return;
  }
  apply(firstByte, headMask);
  if (lastByte - firstByte > 1) std::memset(row + firstByte + 1, set ? 0xFF : 0x00, static_cast<size_t>(lastByte - firstByte - 1));
  apply(lastByte, tailMask);
}

