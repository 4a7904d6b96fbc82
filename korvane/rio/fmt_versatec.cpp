// Versatec Block Format plot stream (format 16). Only the plotter's line is
// ever sent, so the row bitmap covers that line and each row's runs are cut
// to it: an image of any width fits (the line length and every count are
// kept in 32 bits), and columns beyond the line are not plotted.
#include "korvane/rio/fmt_versatec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_rowbitmap.h"

namespace {

struct Model {
  const char* name;
  uint16_t bytesPerLine;
};

// Index 0 stands for an unknown name, index 1 for VYR_VBF not set.
constexpr Model kModels[] = {
    {nullptr, 0},      {nullptr, 1760},  {"V8510", 1320},   {"V8624", 576},
    {"V8624HR", 1152}, {"V8625", 588},   {"V8625HR", 1176}, {"V8636", 880},
    {"V8636HR", 1760}, {"V8810A", 264},  {"V8810AHR", 512}, {"V8810B", 264},
    {"V8810BHR", 512}, {"V8836", 880},   {"V8836HR", 1760}, {"V8910C", 1284},
    {"V8910", 1320},   {"V8924C", 564},  {"V8924", 588},    {"V8924HRC", 1128},
    {"V8924HR", 1176}, {"V8925C", 576},  {"V8925", 588},    {"V8925HRC", 1152},
    {"V8925HR", 1176}, {"V8936C", 856},  {"V8936", 880},    {"V8936HRC", 1712},
    {"V8936HR", 1760}, {"V8944C", 1052}, {"V8944", 1076},   {"V8944HRC", 2104},
    {"V8944HR", 2152}, {"V8770", 1760},  {"V8770E", 1760},
};
constexpr int32_t kModelCount = int32_t(sizeof kModels / sizeof kModels[0]);
static_assert(kModelCount == 35);

struct VbfState {
  int32_t model;
  rioRowBitmap bitmap;  // one plotter line
  int32_t* lineRuns;    // the row's runs cut to the line
  uint32_t bytesPerLine;
};

// Up to nine words (the header's three blocks), each big-endian.
void writeWords(RCB* rcb, std::initializer_list<uint32_t> words) {
  uint8_t bytes[2 * 9];
  size_t n = 0;
  for (uint32_t w : words) {
    put16be(bytes + n, w);
    n += 2;
  }
  rioStreamWrite(bytes, int32_t(n), rcb->output);
}

}  // namespace

int32_t vbfModelFromEnvironment() {
  const char* name = std::getenv("VYR_VBF");
  if (!name) return 1;
  for (int32_t i = 2; i < kModelCount; ++i)
    if (std::strcmp(name, kModels[i].name) == 0) return i;
  return 0;
}

uint16_t vbfBytesPerLine(int32_t model) {
  return model > 0 && model < kModelCount ? kModels[model].bytesPerLine : 0;
}

rioStatus rioVbfOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForReading(rcb, RIO_FMT_VBF)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (!opensForWriting(rcb, RIO_FMT_VBF)) return RIO_OK;
  int32_t model = vbfModelFromEnvironment();
  if (model == 0) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  auto* s = rio_state<VbfState>(rcb, rcb->vbfState);
  if (!s) return RIO_NO_MEMORY;
  s->model = model;
  s->bytesPerLine = vbfBytesPerLine(model);
  s->lineRuns = static_cast<int32_t*>(
      heap_alloc(rioSlineValues(int32_t(s->bytesPerLine * 8)) * sizeof(int32_t)));
  if (!s->lineRuns) return rioRecordError(rcb, RIO_NO_MEMORY);
  return rio_alloc_row_bitmap(rcb, &s->bitmap, int64_t(s->bytesPerLine) * 8);
}

rioStatus rioVbfWriteHeader(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<VbfState*>(rcb->vbfState);
  int64_t dpi;
  // The word is informational; a resolution that is no number is sent as 0.
  if (!truncateInto((rcb->columnDpi + rcb->rowDpi) / 2, INT32_MIN, INT32_MAX, &dpi)) dpi = 0;
  writeWords(rcb, {0x1801, 0, 0x1802, 0, 0x1802, 6, 0x8200, uint32_t(dpi), s->bytesPerLine});
  return RIO_OK;
}

rioStatus rioVbfWriteLine(RCB* rcb, const rioFormatDriver*) {
  auto* s = static_cast<VbfState*>(rcb->vbfState);
  int32_t width = std::min<int64_t>(rcb->columns, int64_t(s->bytesPerLine) * 8);
  const uint8_t* bytes = rio_draw_row_cut(rcb, &s->bitmap, width, s->lineRuns);
  writeWords(rcb, {0x1802, s->bytesPerLine + 2, s->bytesPerLine});
  rioStreamWrite(bytes, int32_t(s->bytesPerLine), rcb->output);
  return RIO_OK;
}

rioStatus rioVbfFinishWrite(RCB* rcb, const rioFormatDriver*) {
  writeWords(rcb, {0x1802, 2, 0xFFFF, 0x1803, 0});
  return RIO_OK;
}

rioStatus rioVbfClose(RCB* rcb, const rioFormatDriver*) {
  if (auto* s = static_cast<VbfState*>(rcb->vbfState)) {
    rio_free_row_bitmap(&s->bitmap);
    if (s->lineRuns) heap_free(s->lineRuns);
  }
  rio_drop_state(rcb->vbfState);
  return RIO_OK;
}
