// Fuzz target: arbitrary text read as an edit script in the call-trace
// format. Every call the reader makes is checked against the points it was
// given, so a count that outruns its list would read out of bounds here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/rasteredit.h"
#include "engine/tracescript.h"

namespace {

void touch(const G_PGON* poly) {
  volatile double sum = 0;
  for (int32_t i = 0; i < G_PGON_VERTCNT(poly); ++i) sum = sum + G_XPOINT(&G_PGON_VERTLST(poly)[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  traceScriptError error;
  traceScriptRun(text, [](int32_t, int32_t code, void* record) {
    switch (code) {
      case REDIT_POLYGON: case REDIT_FONT:
        touch(static_cast<const reditPolygon*>(record));
        break;
      case REDIT_PLINE:
        touch(reinterpret_cast<const G_PGON*>(REDIT_PLINE_SOURCE(static_cast<reditPLine*>(record))));
        break;
      case REDIT_PCROSSING:
        touch(REDIT_PCROSSING_POLY(static_cast<reditPCrossing*>(record)));
        break;
      case REDIT_PINSIDE:
        touch(REDIT_PINSIDE_POLY(static_cast<reditPInside*>(record)));
        break;
      case REDIT_WARP: {
        const auto* w = static_cast<const reditWarp*>(record);
        volatile double sum = 0;
        for (int32_t i = 0; i < REDIT_WARP_NUMBER_OF_POINTS(w); ++i)
          sum = sum + G_XPOINT(REDIT_WARP_SOURCE_POINT(w, i)) + G_YPOINT(REDIT_WARP_DEST_POINT(w, i));
        break;
      }
      case REDIT_CONVERT:
        touch(REDIT_CONVERT_RECTIFY_INFO(static_cast<reditConvert*>(record)));
        break;
      case REDIT_CONTOUR:
        // A width list, when set, holds the eight widths the front end reads.
        if (const double* widths = REDIT_CONTOUR_LINE_WIDTHS(static_cast<reditContour*>(record))) {
          volatile double sum = 0;
          for (int i = 0; i < 8; ++i) sum = sum + widths[i];
        }
        break;
      case REDIT_LOAD: case REDIT_SAVE: case REDIT_PASTE: case REDIT_CUT:
        // Every file name the reader stores is terminated within its field.
        if (!std::memchr(record, 0, REDIT_PATH_CHARS)) std::abort();
        break;
      default:
        break;
    }
  }, &error);
  return 0;
}
