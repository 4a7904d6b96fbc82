// Per-kind group-code writers and readers behind entgroups.h, one pair per
// record type, grouped into files by family (curves, texts, polylines,
// references, hatch, image).
#pragma once

#include "host/db/entitydata.h"
#include "host/db/groupread.h"

namespace host::kindgroups {

inline Point3d asPoint(Vector3d v) { return {v.x, v.y, v.z}; }

#define HOST_KIND_GROUPS(Type)                                                                     \
  void write(const Type &d, GroupList &out);                                                       \
  bool read(GroupReader &in, Type &d);

HOST_KIND_GROUPS(PointData)
HOST_KIND_GROUPS(LineData)
HOST_KIND_GROUPS(RayData)
HOST_KIND_GROUPS(XlineData)
HOST_KIND_GROUPS(ArcData)
HOST_KIND_GROUPS(CircleData)
HOST_KIND_GROUPS(EllipseData)
HOST_KIND_GROUPS(SplineData)
HOST_KIND_GROUPS(SolidData)
HOST_KIND_GROUPS(TraceData)
HOST_KIND_GROUPS(TextData)
HOST_KIND_GROUPS(MTextData)
HOST_KIND_GROUPS(AttributeDefinitionData)
HOST_KIND_GROUPS(AttributeData)
HOST_KIND_GROUPS(BlockReferenceData)
HOST_KIND_GROUPS(Polyline2dData)
HOST_KIND_GROUPS(LwPolylineData)
HOST_KIND_GROUPS(HatchData)
HOST_KIND_GROUPS(LeaderData)
HOST_KIND_GROUPS(ShapeData)
HOST_KIND_GROUPS(ToleranceData)
HOST_KIND_GROUPS(DimensionData)
HOST_KIND_GROUPS(ImageData)
HOST_KIND_GROUPS(Polyline2dVertex)

#undef HOST_KIND_GROUPS

// A 2-D polyline vertex list for the given polyline flags.
void writeVertex(const Polyline2dVertex &v, bool is3d, GroupList &out);

} // namespace host::kindgroups
