// What the jigs show and how they run: the shown shapes as vectors in the
// UCS, the drag on the current document's editor, and the turn of the
// host's world samples into the UCS.
#pragma once

#include <vector>

#include "geomkit/geotypes.h"
#include "host/core/geom.h"
#include "host/input/jig.h"

struct ShownArc : host::JigEntity {
  geoArc arc{};
  void vectors(std::vector<host::GrVector> &out) const override;
};

struct ShownCircle : host::JigEntity {
  geoCircle circle{};
  void vectors(std::vector<host::GrVector> &out) const override;
};

// Closed, four vertices.
struct ShownPolyline : host::JigEntity {
  geoPoint vertices[4]{};
  void vectors(std::vector<host::GrVector> &out) const override;
};

// Runs the drag on the current document's editor; kCancel without one.
host::Jig::DragStatus RunDrag(host::Jig &jig, const char *prompt);
// A UCS point (z 0) in the world, and back; unchanged when the host cannot
// translate.
host::Point3d UcsPointToWorld(const double p[2]);
void WorldPointToUcs(const host::Point3d &world, double out[2]);
