// Geometric tolerances: their text, style, linetype and placement read from
// the group list and handed to the tolerance writer in a frame of their own
// placed by the block's chain.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

// Gathers values in one pass over the groups, then draws with a single RasterizeTolerance call.
// Style and linetype point into the caller's list, while the text is a copy owned and freed here.
int RasterizeToleranceKind(const KindCall *call) {
  char *text = nullptr;
  const char *style = nullptr, *linetype = nullptr;
  TransformLink link{1, 1, 0, 0, 0, 0, 0, const_cast<TransformLink *>(call->chain)};
  int width = call->width;
  for (const resbuf *rb = call->groups; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
    case 1: {
      if (rb->resval.rstring == nullptr) break;
      const size_t length = std::strlen(rb->resval.rstring);
      std::free(text);
      // The spare zeroed bytes terminate the string, since memcpy brings over only its length
      // characters.
      text = static_cast<char *>(std::calloc(length + 4, 1));
      if (text == nullptr) {
        PrintText("\n");
        PrintText(PromptText(454), rb->resval.rstring);
        return 2;
      }
      std::memcpy(text, rb->resval.rstring, length);
      break;
    }
    case 3:
    case 7: style = rb->resval.rstring; break;
    case 6: linetype = rb->resval.rstring; break;
    case 10: link.offsetX = rb->resval.rpoint[0], link.offsetY = rb->resval.rpoint[1]; break;
    case 11: {
      // Rounding just past 1 would make acos return NaN.
      const double x = std::fmax(-1.0, std::fmin(1.0, rb->resval.rpoint[0]));
      // acos covers only 0 to pi, so the sign of y picks the half turn: direction (0, -1) gives
      // 2pi - pi/2 = 3pi/2.
      link.angle = rb->resval.rpoint[1] < 0 ? 2 * std::numbers::pi - std::acos(x) : std::acos(x);
      break;
    }
    case 62:
      if (call->penSwitch && rb->resval.rint != 0) width = PenPixelWidth(call->width, rb->resval.rint, call->rasterFlag);
      break;
    default: break;
    }
  }
  DashPattern frame{}, symbol{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, linetype, 1, &frame);
  // Group 10 already sits in the link's offset; passing it here too would count it twice.
  double origin[2] = {0, 0};
  const int result = RasterizeTolerance(call->entity, style, text ? text : "", &frame, &symbol, origin, width, &link);
  FreeDashPattern(&frame);
  std::free(text);
  return result == 2 ? 2 : 0;
}
