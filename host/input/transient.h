// Transient graphics of one editor: vectors drawn over the drawing and never
// stored in it (rubber bands, marker lines, dragged jig entities). Drawing a
// vector that is already shown removes it again, as XOR drawing does on
// screen; a redraw clears them all. Every change is logged (the latest ones,
// boundedlog.h) so that tests and the window see the same thing.
#pragma once

#include "host/core/geom.h"
#include "host/input/boundedlog.h"

#include <vector>

namespace host {

struct GrVector {
  Point3d from, to;   // UCS, as the drawing calls give them
  int color = 7;      // colour index; -1 draws in the inverse of what is under it
  bool highlight = false;
  friend bool operator==(const GrVector &, const GrVector &) = default;
};

struct GraphicsEvent {
  enum Kind {
    Draw,       // a vector appeared
    Undraw,     // a vector drawn a second time disappeared
    RubberBand, // a request with a base point showed a line from it to the answer
    RubberBox,  // a corner request showed a box from its base to the answer
    JigFrame,   // a jig showed its entity (vectors follow as JigVector events)
    JigVector,
    Clear,      // a redraw cleared every transient vector
  };
  Kind kind;
  GrVector vector; // unused for Clear and JigFrame
};

class TransientGraphics {
public:
  // XOR: a vector equal to a shown one removes it.
  void draw(const GrVector &v);
  void clear();
  void log(GraphicsEvent::Kind kind, const GrVector &v) { appendBounded(log_, GraphicsEvent{kind, v}); }

  const std::vector<GrVector> &shown() const { return shown_; }
  const std::vector<GraphicsEvent> &events() const { return log_; }

private:
  std::vector<GrVector> shown_;
  std::vector<GraphicsEvent> log_;
};

} // namespace host
