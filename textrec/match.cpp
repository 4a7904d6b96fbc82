// Correlation of a character glyph with every reference glyph of the open
// fonts through every orientation template: a quick test on 25 cells, then the
// full 400 cells for a candidate that could beat the best so far. Sums stay
// 32-bit (they fit) but their products are taken in 64 bits and double.
#include <cmath>
#include <cstring>
#include <memory>

#include "textrec/recognize.h"
#include "textrec/tryalloc.h"

namespace {

constexpr int QUICK[5] = {0, 4, 8, 12, 16};

// The character glyph seen through one template: for each reference cell the
// grey value it is compared with, or -1 outside; and the quick test's uu.
struct MappedGlyph {
  int16_t angle;
  bool identity;
  int16_t cell[ICR_CELLS][ICR_CELLS];
  int64_t quickUU;
};

void mapGlyph(const icrGlyph* u, const icrTemplate* t, MappedGlyph* m) {
  m->angle = t ? t->angle : 0;
  m->identity = !t;
  for (int c = 0; c < ICR_CELLS; ++c)
    for (int r = 0; r < ICR_CELLS; ++r) {
      int mc = t ? t->map[c][r][0] : c, mr = t ? t->map[c][r][1] : r;
      m->cell[c][r] = mc < 0 ? -1 : u->cells[mc][mr];
    }
  int64_t uu = 0;
  for (int c : QUICK)
    for (int r : QUICK)
      if (m->cell[c][r] >= 0) uu += m->cell[c][r] * m->cell[c][r];
  m->quickUU = uu / 25;
}

int correlation(int64_t cross, int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  double q = static_cast<double>(cross) * 255.0 / safeSqrt(static_cast<double>(a) * static_cast<double>(b));
  return q > 255.0 ? 255 : static_cast<int>(q);
}

}  // namespace

double safeSqrt(double v) { return v <= 0 ? 0 : std::sqrt(v); }

int orientationInList(int16_t value, const int16_t* list, int n) {
  for (int i = 0; list && i < n; ++i)
    if (list[i] == value) return 1;
  return 0;
}

int matchGlyph(const icrGlyph* u, icrFont* fonts, const icrTemplate* templates, textMatch* result) {
  textMatch best{};
  best.size = u->gsize;
  int bestScore = -32000;
  // The mappings depend on the template only, so they are made once per
  // character; references trained in one orientation use the identity.
  size_t count = 0;
  for (const icrTemplate* t = templates; t; t = t->next) ++count;
  std::unique_ptr<MappedGlyph[]> mapped(tryNewArray<MappedGlyph>(count ? count : 1));
  if (!mapped) return 0;
  size_t i = 0;
  for (const icrTemplate* t = templates; t; t = t->next) mapGlyph(u, t, &mapped[i++]);
  MappedGlyph identity;
  mapGlyph(u, nullptr, &identity);

  for (icrFont* f = fonts; f; f = f->next)
    for (icrGlyph* g = f->glyphs; g; g = g->next) {
      i = 0;
      for (const icrTemplate* t = templates; t; t = t->next, ++i) {
        if (g->orient != 0 && t->angle != g->orient) continue;
        const MappedGlyph& m = g->orient != 0 ? identity : mapped[i];
        int64_t cross = 0, gg = 0;
        for (int c : QUICK)
          for (int r : QUICK) {
            int uv = m.cell[c][r];
            if (uv < 0) continue;
            int gv = g->cells[c][r];
            cross += uv * gv;
            gg += gv * gv;
          }
        int q = correlation(cross / 25, m.quickUU, gg / 25);
        if (q <= bestScore) continue;
        cross = 0;
        for (int c = 0; c < ICR_CELLS; ++c) {
          const int16_t* uc = m.cell[c];
          const uint8_t* gc = g->cells[c];
          for (int r = 0; r < ICR_CELLS; ++r)
            if (uc[r] >= 0) cross += uc[r] * gc[r];
        }
        int a = correlation(cross / 400, u->sumsqrs, g->sumsqrs);
        if (a <= bestScore) continue;
        int orientation = t->angle == g->orient ? t->angle : t->angle + g->orient;
        if (orientation < 0) orientation += 360;
        if (orientation > 360) orientation -= 360;
        if (g->gsize < 1 && g->size < 1) continue;
        if (g->gsize < 1) g->gsize = g->size;
        if (g->size < 1) g->size = g->gsize;
        int size = u->gsize * g->size / g->gsize;
        best.size = size < 1 ? 1 : size;
        best.orientation = orientation;
        std::memcpy(best.label, g->id, ICR_LABEL);
        best.reference = g;
        bestScore = a;
      }
    }
  int confidence = bestScore * 100 / 255;
  best.confidence = confidence < 0 ? 0 : confidence;
  *result = best;
  return 1;
}
