// The recogniser's walk over the extracted characters: normalise, match,
// put doubtful characters to the user, learn the confirmed ones; and the
// learning itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "korvane/rasterror.h"
#include "textrec/recognize.h"
#include "textrec/tryalloc.h"
#include "textrec/verifywords.h"

namespace {

// Consulted twice for each recognition: once to choose the dialog's mode, and again before
// learning, so a train answer has no effect while this is 0.
int learnFlag = 0;

const char* const OUT_OF_MEMORY = "ERROR: Out of memory in Character Recognition";
const char* const FAILURE = "ERROR: Failure in Character Recognition";

// Owns the records until release, so each early null return in recognizeCharacters frees what was
// gathered. The tail addresses the link to fill next, which spares append a case for the empty
// list.
struct ResultList {
  textCharResult* head = nullptr;
  textCharResult** tail = &head;
  ~ResultList() {
    while (textCharResult* r = head) {
      head = r->next;
      delete r;
    }
  }
  void append(textCharResult* r) {
    *tail = r;
    tail = &r->next;
  }
  // Emptying head keeps the destructor off the list handed out. The tail still points into that
  // list, so nothing may be appended afterwards.
  textCharResult* release() {
    textCharResult* r = head;
    head = nullptr;
    return r;
  }
};

// Glyphs go back through icrFreeGlyph on each path that doesn't hand them to a font.
struct GlyphDeleter {
  void operator()(icrGlyph* g) const { icrFreeGlyph(g); }
};

// A size or an angle typed in the dialog as a whole number the records can
// hold: truncated and held to the 16 bits a glyph keeps, since a cast of a
// double beyond int's range is undefined.
int dialogWhole(double v) {
  // NaN would pass through the clamp and reach the cast. Otherwise 12.9 gives 12 and 40000 gives
  // 32767.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), double(INT16_MIN), double(INT16_MAX)));
}

// The extent across the reading direction: a box 20 wide and 40 tall gives 40 at 0 or 180 degrees
// and 20 at 90 or 270. At other angles the box doesn't measure the character, so the given size
// stands in.
int heightFor(int orientation, const textCharBox& box, int size) {
  int h = size;
  if (orientation == 0 || orientation == 180)
    h = box.ymax - box.ymin;
  else if (orientation == 90 || orientation == 270)
    h = box.xmax - box.xmin;
  return h < 1 ? 1 : h;
}

// A label of up to 8 bytes into a glyph's id, NUL-padded (8 bytes have no NUL).
void setLabel(icrGlyph* g, const char* label) {
  // Clearing first keeps the end of a longer old label from surviving behind a shorter one.
  std::memset(g->id, 0, ICR_LABEL);
  std::memcpy(g->id, label, strnlen(label, ICR_LABEL));
}

bool someFontLearns(const icrFont* fonts) {
  for (; fonts; fonts = fonts->next)
    if (fonts->trainOn == 1) return true;
  return false;
}

}  // namespace

void textSetLearnFlag(int on) { learnFlag = on; }
int textLearnFlag() { return learnFlag; }

// Takes over the glyph whatever the result, so the caller must not use or free it afterwards. The
// first font in list order with trainOn equal to 1 receives it.
int learnGlyph(icrFont* fonts, icrGlyph* glyph, const char* label, int size, int orientation) {
  icrFont* learner = fonts;
  while (learner && learner->trainOn != 1) learner = learner->next;
  if (!learner) {
    icrFreeGlyph(glyph);
    return 0;
  }
  glyph->orient = static_cast<int16_t>(orientation);
  glyph->size = static_cast<int16_t>(size);
  setLabel(glyph, label);
  pushGlyph(learner, glyph);
  return 1;
}

textCharResult* recognizeCharacters(textCharNode* chars, icrFont* fonts,
                                    const icrTemplate* templates, int recogthresh,
                                    int minCharSize, int maxCharSize, char** ambiguous,
                                    int numAmbiguous, textVerifyFunc verify, int wordflag) {
  const int mode = learnFlag && someFontLearns(fonts) ? 1 : 3;
  ResultList results;
  for (textCharNode* ch = chars; ch; ch = ch->next) {
    auto* res = tryNew<textCharResult>();
    if (!res) {
      rastFail(RAST_ERR_FAILED, OUT_OF_MEMORY);
      return nullptr;
    }
    // Appended before the character can be rejected, so results stay in step with the characters,
    // as placeCharacters walks both lists together.
    results.append(res);
    icrGlyph* made = nullptr;
    int normal = normalizeGlyph(ch, minCharSize, maxCharSize, &made);
    if (normal == GLYPH_NO_MEMORY) {
      rastFail(RAST_ERR_INTERNAL, FAILURE);
      return nullptr;
    }
    if (normal == GLYPH_REJECTED) continue;
    std::unique_ptr<icrGlyph, GlyphDeleter> glyph(made);

    textMatch match;
    if (!matchGlyph(glyph.get(), fonts, templates, &match)) {
      rastFail(RAST_ERR_INTERNAL, FAILURE);
      return nullptr;
    }
    // The ninth byte terminates a label that fills all 8.
    char label[ICR_LABEL + 1] = {};
    std::memcpy(label, match.label, ICR_LABEL);
    res->confidence = match.confidence;
    res->orientation = match.orientation;
    res->size = match.size;
    textCharBox box = charBoundingBox(ch);
    res->height = heightFor(res->orientation, box, res->size);

    int train = 0;
    if (!verify || wordflag) {
      if (!label[0]) label[0] = '?';
    } else if (res->confidence <= recogthresh || isAmbiguousLabel(label, ambiguous, numAmbiguous)) {
      textPanelState* panel = textPanel();
      panel->centreX = (box.xmax - box.xmin) / 2 + box.xmin;
      panel->centreY = (box.ymax - box.ymin) / 2 + box.ymin;
      panel->cell = res->size;
      // The extra two doubles keep the request above zero for a character without points; x and y
      // alternate.
      std::unique_ptr<double[]> points(tryNewArray<double>(2 * static_cast<size_t>(ch->count) + 2));
      if (!points) {
        rastFail(RAST_ERR_FAILED, OUT_OF_MEMORY);
        return nullptr;
      }
      for (int32_t i = 0; i < ch->count; ++i) {
        points[2 * i] = ch->points[i].x;
        points[2 * i + 1] = ch->points[i].y;
      }
      panel->pointCount = ch->count;
      panel->points = points.get();
      double size = res->height;
      double orientation = res->orientation;
      const textPainters* painters = textPainterTable();
      int answer = verify(mode, label, ICR_LABEL, &size, &orientation, res->confidence,
                          painters->wordImage, painters->wordFrame, &train);
      // The panel only borrows the points, which die with this block, so it is cleared before any
      // answer is acted on, cancel included.
      panel->pointCount = 0;
      panel->points = nullptr;
      if (answer == 0) return nullptr;
      if (answer < 0) {
        // An ignored character keeps its record but loses its label, and can't be trained.
        std::memset(label, 0, sizeof label);
        size = 0;
        train = 0;
      }
      label[ICR_LABEL] = 0;
      // Angles compare as whole numbers, so 90.4 against 90 is no change. After a real turn an
      // edited size wins; an untouched one has its height measured again along the other axis, for
      // instance from 40 to 20 for a 20 by 40 box turned from 0 to 90.
      if (dialogWhole(orientation) != res->orientation) {
        res->orientation = dialogWhole(orientation);
        if (size != res->height)
          res->size = res->height = dialogWhole(size);
        else
          res->height = heightFor(res->orientation, box, res->size);
        if (res->height < 1) res->height = 1;
      } else if (size != res->height) {
        res->size = res->height = dialogWhole(size);
      }
    }
    for (int i = 0; i < ICR_LABEL; ++i) res->label[i] = static_cast<signed char>(label[i]);
    // Ownership leaves the unique_ptr here because learnGlyph either stores or frees the glyph.
    if (train && learnFlag) learnGlyph(fonts, glyph.release(), label, res->size, res->orientation);
  }
  return results.release();
}

int reviewFontGlyphs(icrFont* font, int numOrients, const int16_t* SearchOrientations,
                     int numChars, char** SearchChars, textVerifyFunc verify) {
  if (!verify || !font) return 0;
  textPanelState* panel = textPanel();
  const textPainters* painters = textPainterTable();
  // An empty first string counts as no character filter.
  bool filterChars = numChars > 0 && SearchChars && SearchChars[0] && SearchChars[0][0];
  int result = 1;
  // Walking by the address of the link lets a glyph be removed, the first included, without
  // tracking its predecessor.
  for (icrGlyph** link = &font->glyphs; *link;) {
    icrGlyph* g = *link;
    if (numOrients > 0 && SearchOrientations &&
        !orientationInList(g->orient, SearchOrientations, numOrients)) {
      link = &g->next;
      continue;
    }
    char id[ICR_LABEL + 1] = {};
    std::memcpy(id, g->id, ICR_LABEL);
    if (filterChars && !isAmbiguousLabel(id, SearchChars, numChars)) {
      link = &g->next;
      continue;
    }
    panel->referenceGlyph = g;
    double size = g->size, orientation = g->orient;
    int train = 0;
    int answer = verify(3, id, ICR_LABEL, &size, &orientation, 100, painters->nothing,
                        painters->referenceGlyph, &train);
    if (answer == 0) {
      result = 0;
      // Leaves the loop rather than returning, so the panel is still reset; renames and deletions
      // already made stay.
      break;
    }
    if (answer < 0) {
      *link = g->next;
      // The glyph is unlinked before it is freed, and link stays put because it now leads to the
      // following glyph.
      icrFreeGlyph(g);
      continue;
    }
    setLabel(g, id);
    g->size = static_cast<int16_t>(dialogWhole(size));
    g->orient = static_cast<int16_t>(dialogWhole(orientation));
    link = &g->next;
  }
  // The last glyph shown may have been freed, so the panel must not keep pointing at it.
  panel->referenceGlyph = nullptr;
  return result;
}
