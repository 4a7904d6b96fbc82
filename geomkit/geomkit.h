// The double-precision plane geometry kit: points, lines, angles, circles,
// arcs, ellipses, elliptical arcs, tessellation, boxes and shape nodes.
#pragma once

#include "geomkit/geoangle.h"
#include "geomkit/geobox.h"
#include "geomkit/geocircle.h"
#include "geomkit/geoellipse.h"
#include "geomkit/geopoint.h"
#include "geomkit/geoshape.h"
#include "geomkit/geotessellate.h"
#include "geomkit/geotypes.h"
