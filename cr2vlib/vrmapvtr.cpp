// The MAP vectorizer: the CAD walk of a trace without arcs, a stricter merge
// of a stroke's line pieces, and one curve record for a stroke that stays
// several pieces. The partition, fill and slice steps are the shared ones.
#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrvector.h"
#include "cr2vlib/vrvectwork.h"

namespace {

constexpr uint16_t kWholeStroke = 255;  // RMS deviation below one pixel
constexpr uint16_t kPieceMerge = 127;   // below half a pixel

// Fits a line to the sum of two accumulators; true when its code is at most
// the limit (a failed fit never passes).
bool fitsLine(const vrRegres* a, const vrRegres* b, uint16_t limit, vrRegres* sum,
              vrFitLine* line) {
  Regres_add(a, b, sum);
  return uint16_t(Regres_fit_line(sum, VR_FIT_RESIDUAL, line)) <= limit;
}

void take(vrSegment* segments, StrokePiece** pieces, int32_t into, int32_t from,
          const vrRegres& sum, const vrFitLine& line) {
  pieces[into]->fit.line = line;
  pieces[into]->acc = sum;
  segments[into].endX = segments[from].endX;
  segments[into].endY = segments[from].endY;
  ogmmHeapFree(pieces[from]);
  pieces[from] = nullptr;
}

}  // namespace

void mapMergeLines(VrVectorWork*, vrSegment* segments, StrokePiece** pieces) {
  int32_t n = 0;
  while (pieces[n] != VR_PIECES_END) ++n;
  if (n == 0) return;
  for (int32_t i = 0; i < n; ++i) Regres_fit_line(&pieces[i]->acc, 0, &pieces[i]->fit.line);

  vrRegres whole = pieces[0]->acc;
  for (int32_t i = 1; i < n; ++i) Regres_add(&whole, &pieces[i]->acc, &whole);
  vrFitLine line;
  if (n > 1 && uint16_t(Regres_fit_line(&whole, VR_FIT_RESIDUAL, &line)) <= kWholeStroke) {
    // The first piece now stands for the whole stroke: the others go, in
    // order, so that its segment ends where the last one did.
    for (int32_t i = 1; i < n; ++i) take(segments, pieces, 0, i, whole, line);
  } else {
    int32_t i = 1;
    for (vrRegres sum; i < n && fitsLine(&pieces[0]->acc, &pieces[i]->acc, kPieceMerge, &sum, &line);
         ++i)
      take(segments, pieces, 0, i, sum, line);
    // Survivors: the first piece and i..n-1.
    if (1 + (n - i) > 2) {
      for (int32_t later = n - 1, earlier = n - 2; earlier >= i; --later, --earlier) {
        vrRegres sum;
        if (!fitsLine(&pieces[earlier]->acc, &pieces[later]->acc, kPieceMerge, &sum, &line)) break;
        take(segments, pieces, earlier, later, sum, line);
      }
    }
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (pieces[i] == nullptr) continue;
    pieces[kept] = pieces[i];
    segments[kept] = segments[i];
    ++kept;
  }
  pieces[kept] = VR_PIECES_END;
  segments[kept] = {VR_LIST_END, VR_LIST_END, VR_LIST_END, VR_LIST_END};
  pieces[0]->multiPiece = kept > 1;
}

namespace {

vrLine* endLine(VrVectorWork* work, vrCurve* curve, const StrokePiece* piece) {
  auto* line = vrAsLine(vrVectorRecord(work, VR_LINE, false));
  line->centreX = piece->fit.line.x;
  line->centreY = piece->fit.line.y;
  line->shape.d = {piece->fit.line.dx, piece->fit.line.dy};
  line->width = curve->width;
  line->pixelCount = uint16_t(std::min<int32_t>(piece->acc.count, 65535));
  line->startJunction = curve;
  return line;
}

}  // namespace

void mapStrokeRecords(VrVectorWork* work, StrokePiece** pieces) {
  if (work->stroke.tiny || !pieces[0]->multiPiece) {
    vrVectorPieceRecords(work, pieces);
    return;
  }
  int32_t n = 0;
  int64_t pixels = 0;
  for (; pieces[n] != VR_PIECES_END; ++n) pixels += pieces[n]->acc.count;
  const vrSegment* s = work->segments;
  auto* curve = vrAsCurve(vrVectorRecord(work, VR_CURVE, true));
  curve->ends.c = {s[0].startX, s[0].startY, s[n - 1].endX, s[n - 1].endY};
  curve->width = uint16_t(work->width);
  curve->pixelCount = uint16_t(std::min<int64_t>(pixels, 65535));
  curve->firstStepLength = uint32_t(pieces[0]->acc.count);
  curve->lastStepLength = uint32_t(pieces[n - 1]->acc.count);
  // The point chunks are made before any is filled, each pointing back to
  // the one before it (the first to the curve).
  const int32_t points = n + 1;
  vrPointChunk* last = nullptr;
  for (int32_t c = 0; c < (points + VR_CHUNK_POINTS - 1) / VR_CHUNK_POINTS; ++c) {
    auto* chunk = static_cast<vrPointChunk*>(ogmmHeapCalloc(1, sizeof(vrPointChunk)));
    if (chunk == nullptr) vrVectorNoMemory(work, 140);
    chunk->back = last != nullptr ? static_cast<void*>(last) : static_cast<void*>(curve);
    if (last != nullptr) last->forward = chunk;
    else curve->points = chunk;
    last = chunk;
  }
  vrPointChunk* chunk = curve->points;
  for (int32_t i = 0; i < points; ++i) {
    if (i > 0 && i % VR_CHUNK_POINTS == 0) chunk = chunk->forward;
    const uint32_t x = i < n ? s[i].startX : s[n - 1].endX;
    const uint32_t y = i < n ? s[i].startY : s[n - 1].endY;
    chunk->points[i % VR_CHUNK_POINTS] = x | (y << 16);
  }
  curve->pointCount = points;

  curve->line1 = endLine(work, curve, pieces[0]);
  curve->line1->ends.c = {s[0].endX, s[0].endY, s[0].startX, s[0].startY};
  curve->line1->regres = vrVectorRegres(work, &pieces[0]->acc);
  curve->line2 = endLine(work, curve, pieces[n - 1]);
  curve->line2->ends.c = {s[n - 1].startX, s[n - 1].startY, s[n - 1].endX, s[n - 1].endY};
  curve->line2->regres = vrVectorRegres(work, &pieces[n - 1]->acc);

  vrVectorLinkEnds(work, curve, true, s[n - 1].endX, s[n - 1].endY);
  curve->line1->endJunction = curve->startJunction;
  curve->line2->endJunction = curve->endJunction;
}

vrRecord* vrMapVectorizer(VrTrace* trace, const vrRecogParam* param) {
  if (trace == nullptr) return nullptr;
  const int32_t p = param != nullptr ? param->smallMax : 0;
  const int32_t w = trace->right - trace->left, h = trace->bottom - trace->top;
  const bool tiny = (w < p && h < p) || (w < 50 && h < 50);
  const int32_t tolerance = tiny ? 1 : (param != nullptr ? param->smoothing : 1);
  return vrVectorizeTrace(trace, {"cr2vlib/source/vrmapvtr", "vrMapVectorizer - Insufficient memory",
                                  true, tolerance, tiny});
}
