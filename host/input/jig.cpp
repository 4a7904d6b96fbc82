// The drag loop (being filled in).
#include "host/input/jig.h"

namespace host {

Jig::DragStatus Jig::drag(Editor &) { return kCancel; }
Jig::DragStatus Jig::acquirePoint(Point3d &) { return kCancel; }
Jig::DragStatus Jig::acquirePoint(Point3d &, const Point3d &) { return kCancel; }
Jig::DragStatus Jig::acquireDist(double &) { return kCancel; }
Jig::DragStatus Jig::acquireDist(double &, const Point3d &) { return kCancel; }
Jig::DragStatus Jig::acquireAngle(double &) { return kCancel; }
Jig::DragStatus Jig::acquireAngle(double &, const Point3d &) { return kCancel; }

} // namespace host
