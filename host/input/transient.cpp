// The XOR rule of transient vectors and their log.
#include "host/input/transient.h"

#include <algorithm>

namespace host {

void TransientGraphics::draw(const GrVector &v) {
  const auto same = std::find(shown_.begin(), shown_.end(), v);
  if (same != shown_.end()) {
    shown_.erase(same);
    log(GraphicsEvent::Undraw, v);
    return;
  }
  shown_.push_back(v);
  log(GraphicsEvent::Draw, v);
}

void TransientGraphics::clear() {
  shown_.clear();
  log(GraphicsEvent::Clear, {});
}

} // namespace host
