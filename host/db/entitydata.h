// The geometry and properties of every entity kind the drawing holds, as
// plain records in one variant. The database core keeps the common
// properties (layer, colour, linetype, visibility, owner) beside the record;
// these records hold only what differs between kinds, with the values the
// kind's group codes carry (angles in radians), so that group-code lists, DXF
// files, transforms and rendering all read the same fields.
//
// Coordinates are world coordinates, except for the planar kinds that the
// file format keeps in the object coordinate system of their normal (arc,
// circle, solid, trace, text, attribute and definition, shape, block
// reference, 2-D and light polyline, hatch): for those the OCS of `normal`
// (ocs.h) applies. With the usual normal (0, 0, 1) both are the same.
//
// Complex entities keep their sub-entities inline: a 2-D polyline its
// vertices, a block reference its attributes. Group lists still present them
// one entity at a time (POLYLINE, VERTEX..., SEQEND), see entmakeseq.h.
#pragma once

#include "host/core/geom.h"
#include "host/db/objectid.h"

#include <array>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

namespace host {

inline constexpr Vector3d kZAxis{0, 0, 1};

struct PointData {
  Point3d position;
  double thickness = 0;
  Vector3d normal = kZAxis;
  double xAxisAngle = 0; // orientation of the point's display
  friend bool operator==(const PointData &, const PointData &) = default;
};

struct LineData {
  Point3d start, end;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const LineData &, const LineData &) = default;
};

// A ray starts at base and runs one way; a construction line runs both ways.
struct RayData {
  Point3d base;
  Vector3d direction{1, 0, 0}; // unit
  friend bool operator==(const RayData &, const RayData &) = default;
};

struct XlineData {
  Point3d base;
  Vector3d direction{1, 0, 0}; // unit
  friend bool operator==(const XlineData &, const XlineData &) = default;
};

// Arcs run counter-clockwise from startAngle to endAngle about their normal.
struct ArcData {
  Point3d center;
  double radius = 0;
  double startAngle = 0, endAngle = 0;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const ArcData &, const ArcData &) = default;
};

struct CircleData {
  Point3d center;
  double radius = 0;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const CircleData &, const CircleData &) = default;
};

// majorAxis runs from the centre to the end of the major axis; the minor axis
// is ratio times as long. Parameters 0 and 2 pi make a whole ellipse.
struct EllipseData {
  Point3d center;
  Vector3d majorAxis{1, 0, 0};
  double ratio = 1;
  double startParam = 0, endParam = 2 * std::numbers::pi;
  Vector3d normal = kZAxis;
  friend bool operator==(const EllipseData &, const EllipseData &) = default;
};

// Either control points (with knots and, when rational, weights) or fit
// points, or both as a file holds them. Weights are empty or one per control
// point.
struct SplineData {
  int degree = 3;
  bool closed = false;
  bool periodic = false;
  bool rational = false;
  bool planar = true;
  std::vector<double> knots;
  std::vector<Point3d> controlPoints;
  std::vector<double> weights;
  std::vector<Point3d> fitPoints;
  double knotTolerance = 1e-10;
  double controlTolerance = 1e-10;
  double fitTolerance = 0;
  Vector3d startTangent, endTangent; // zero when not given
  Vector3d normal = kZAxis;
  friend bool operator==(const SplineData &, const SplineData &) = default;
};

// Four corners in the platform's order: the third and fourth are swapped
// against the outline (1, 2, 4, 3 is the drawn order); a triangle repeats
// the third corner.
struct SolidData {
  std::array<Point3d, 4> corners;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const SolidData &, const SolidData &) = default;
};

struct TraceData {
  std::array<Point3d, 4> corners;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const TraceData &, const TraceData &) = default;
};

// Horizontal alignment (group 72) and vertical alignment (group 73/74).
enum class TextHAlign : int { Left = 0, Center = 1, Right = 2, Aligned = 3, Middle = 4, Fit = 5 };
enum class TextVAlign : int { Baseline = 0, Bottom = 1, Middle = 2, Top = 3 };

struct TextData {
  Point3d position;       // first alignment point (the start of the baseline)
  Point3d alignmentPoint; // second alignment point, used unless left/baseline
  double height = 0;
  std::string text;
  double rotation = 0;
  double widthFactor = 1;
  double oblique = 0;
  std::string style = "STANDARD";
  TextHAlign hAlign = TextHAlign::Left;
  TextVAlign vAlign = TextVAlign::Baseline;
  int generation = 0; // 2 mirrored in x, 4 upside down
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const TextData &, const TextData &) = default;
};

struct MTextData {
  Point3d location;
  double height = 0;
  double width = 0;   // reference rectangle width, 0 for none
  int attachment = 1; // 1 top-left ... 9 bottom-right
  int drawingDirection = 1;
  std::string contents; // with its inline format codes
  std::string style = "STANDARD";
  Vector3d direction{1, 0, 0}; // x axis of the text
  double lineSpacingFactor = 1;
  int lineSpacingStyle = 1;
  Vector3d normal = kZAxis;
  friend bool operator==(const MTextData &, const MTextData &) = default;
};

// Attribute flags (group 70).
inline constexpr int kAttInvisible = 1, kAttConstant = 2, kAttVerify = 4, kAttPreset = 8;

struct AttributeDefinitionData {
  TextData text; // text.text is the default value
  std::string tag;
  std::string prompt;
  int flags = 0;
  int fieldLength = 0;
  friend bool operator==(const AttributeDefinitionData &, const AttributeDefinitionData &) = default;
};

struct AttributeData {
  TextData text;
  std::string tag;
  int flags = 0;
  int fieldLength = 0;
  friend bool operator==(const AttributeData &, const AttributeData &) = default;
};

// A block reference, and with more than one column or row a rectangular array
// of it (a MINSERT). The block is named; blockId is filled by the database
// when the name resolves.
struct BlockReferenceData {
  std::string blockName;
  ObjectId blockId;
  Point3d position;
  Vector3d scale{1, 1, 1};
  double rotation = 0;
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  Vector3d normal = kZAxis;
  std::vector<AttributeData> attributes;
  friend bool operator==(const BlockReferenceData &, const BlockReferenceData &) = default;
};

// Vertex flags (group 70 of a VERTEX).
inline constexpr int kVertexExtra = 1, kVertexCurveFitTangent = 2, kVertexSplineFrame = 16,
                     kVertex3d = 32;

struct Polyline2dVertex {
  Point3d position;
  double startWidth = 0, endWidth = 0;
  double bulge = 0; // tan(included angle / 4) of the arc to the next vertex
  int flags = 0;
  friend bool operator==(const Polyline2dVertex &, const Polyline2dVertex &) = default;
};

// Polyline flags (group 70 of a POLYLINE).
inline constexpr int kPolyClosed = 1, kPolyCurveFit = 2, kPolySplineFit = 4, kPoly3d = 8;

// A heavy polyline: 2-D (vertices in the plane of its elevation) or, with
// kPoly3d, a 3-D polyline (no widths, no bulges).
struct Polyline2dData {
  std::vector<Polyline2dVertex> vertices;
  int flags = 0;
  double defaultStartWidth = 0, defaultEndWidth = 0;
  double elevation = 0;
  double thickness = 0;
  Vector3d normal = kZAxis;
  bool closed() const { return (flags & kPolyClosed) != 0; }
  bool is3d() const { return (flags & kPoly3d) != 0; }
  friend bool operator==(const Polyline2dData &, const Polyline2dData &) = default;
};

struct LwPolylineVertex {
  double x = 0, y = 0;
  double startWidth = 0, endWidth = 0;
  double bulge = 0;
  friend bool operator==(const LwPolylineVertex &, const LwPolylineVertex &) = default;
};

struct LwPolylineData {
  std::vector<LwPolylineVertex> vertices;
  bool closed = false;
  bool plinegen = false;
  double constantWidth = 0; // used for every segment when the vertices give no widths
  double elevation = 0;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const LwPolylineData &, const LwPolylineData &) = default;
};

// Hatch boundary edges in the hatch's plane (z is the elevation). Curved
// edges keep their angles as the file does: counter-clockwise ones as they
// run, clockwise ones as the complements (360 - angle, so the edge runs
// counter-clockwise from -endAngle to -startAngle).
struct HatchLineEdge {
  Point3d start, end;
  friend bool operator==(const HatchLineEdge &, const HatchLineEdge &) = default;
};
struct HatchArcEdge {
  Point3d center;
  double radius = 0;
  double startAngle = 0, endAngle = 0;
  bool counterClockwise = true;
  friend bool operator==(const HatchArcEdge &, const HatchArcEdge &) = default;
};
struct HatchEllipseEdge {
  Point3d center;
  Vector3d majorAxis{1, 0, 0};
  double ratio = 1;
  double startAngle = 0, endAngle = 2 * std::numbers::pi;
  bool counterClockwise = true;
  friend bool operator==(const HatchEllipseEdge &, const HatchEllipseEdge &) = default;
};
using HatchEdge = std::variant<HatchLineEdge, HatchArcEdge, HatchEllipseEdge>;

// Boundary path flags (group 92).
inline constexpr int kPathExternal = 1, kPathPolyline = 2, kPathDerived = 4, kPathOutermost = 16;

struct HatchPath {
  int flags = kPathExternal;
  // With kPathPolyline the path is the polyline; otherwise the edges.
  std::vector<LwPolylineVertex> polyline;
  bool polylineClosed = true;
  std::vector<HatchEdge> edges;
  std::vector<ObjectId> sourceObjects; // associated boundary entities
  friend bool operator==(const HatchPath &, const HatchPath &) = default;
};

struct HatchData {
  std::string patternName = "SOLID";
  bool solid = true;
  bool associative = false;
  int style = 0;       // 0 normal (odd parity), 1 outermost, 2 ignore
  int patternType = 1; // 0 user-defined, 1 predefined, 2 custom
  double patternAngle = 0;
  double patternScale = 1;
  bool patternDouble = false;
  double elevation = 0;
  Vector3d normal = kZAxis;
  std::vector<HatchPath> paths;
  std::vector<Point3d> seedPoints;
  friend bool operator==(const HatchData &, const HatchData &) = default;
};

struct LeaderData {
  std::string dimStyle = "STANDARD";
  bool arrowhead = true;
  bool splinePath = false;
  int annotationType = 3; // 0 mtext, 1 tolerance, 2 block reference, 3 none
  bool hookline = false;
  bool hooklineAlongX = true;
  double textHeight = 0, textWidth = 0;
  std::vector<Point3d> vertices;
  ObjectId annotation;
  Vector3d normal = kZAxis;
  Vector3d horizontalDirection{1, 0, 0};
  friend bool operator==(const LeaderData &, const LeaderData &) = default;
};

struct ShapeData {
  std::string name;
  Point3d position;
  double size = 1;
  double rotation = 0;
  double widthFactor = 1;
  double oblique = 0;
  double thickness = 0;
  Vector3d normal = kZAxis;
  friend bool operator==(const ShapeData &, const ShapeData &) = default;
};

// A geometric tolerance frame; text holds the frame's control codes.
struct ToleranceData {
  std::string dimStyle = "STANDARD";
  Point3d position;
  std::string text;
  Vector3d direction{1, 0, 0};
  Vector3d normal = kZAxis;
  friend bool operator==(const ToleranceData &, const ToleranceData &) = default;
};

// Dimension kinds (low bits of group 70).
enum class DimensionKind : int {
  Rotated = 0, Aligned = 1, Angular = 2, Diameter = 3, Radius = 4, Angular3Point = 5, Ordinate = 6
};

// A dimension as far as the host needs it: its kind, its definition points
// and the anonymous block that holds its drawn graphics.
struct DimensionData {
  DimensionKind kind = DimensionKind::Rotated;
  std::string blockName;
  ObjectId blockId;
  std::string dimStyle = "STANDARD";
  Point3d definitionPoint;            // 10
  Point3d textMidpoint;               // 11
  std::array<Point3d, 4> extraPoints; // 13, 14, 15, 16
  double rotation = 0;                // 50, rotated linear dimensions
  std::string text;                   // 1, override ("" measured, "<>" marks the measurement)
  double measurement = 0;             // 42
  Vector3d normal = kZAxis;
  friend bool operator==(const DimensionData &, const DimensionData &) = default;
};

// Image display option bits (group 70).
inline constexpr int kImageShow = 1, kImageShowUnaligned = 2, kImageUseClip = 4,
                     kImageTransparent = 8;

// A raster image placed in the drawing. origin is the lower-left corner of
// the image; u is one pixel's width along the image's rows and v one pixel's
// height up its columns, in model units.
//
// Pixel coordinates: (0, 0) is the TOP-LEFT corner of the image, x runs to
// the right along the rows, y runs DOWN the columns, pixel (i, j) covers
// [i, i+1) x [j, j+1) and (width, height) is the bottom-right corner. Model y
// runs up, so the map is
//   model = origin + x * u + (height - y) * v
// (see imagegeom.h). The clip boundary is stored as the file keeps it: in
// pixel-centre coordinates, the same axes shifted by half a pixel, so that
// the whole image is the rectangle (-0.5, -0.5) to (width - 0.5, height - 0.5).
struct ImageData {
  ObjectId definition;
  ObjectId reactor;
  Point3d origin;
  Vector3d u{1, 0, 0};
  Vector3d v{0, 1, 0};
  double width = 0, height = 0; // size in pixels
  int displayOptions = kImageShow | kImageShowUnaligned;
  bool clipped = false;
  int clipBoundaryType = 1; // 1 rectangle (two corners), 2 polygon
  std::vector<Point3d> clipBoundary;
  int brightness = 50, contrast = 50, fade = 0;
  int classVersion = 0;
  friend bool operator==(const ImageData &, const ImageData &) = default;
};

using EntityVariant =
    std::variant<PointData, LineData, RayData, XlineData, ArcData, CircleData, EllipseData,
                 SplineData, SolidData, TraceData, TextData, MTextData, AttributeDefinitionData,
                 AttributeData, BlockReferenceData, Polyline2dData, LwPolylineData, HatchData,
                 LeaderData, ShapeData, ToleranceData, DimensionData, ImageData>;

// A class rather than an alias so that it can be declared ahead
// (`struct EntityData;`) by code that only passes it on; std::visit,
// std::get and std::holds_alternative work on it as on the variant.
struct EntityData : EntityVariant {
  using EntityVariant::EntityVariant;
  using EntityVariant::operator=;
};

// The DXF type name of a record ("LINE", "LWPOLYLINE", "INSERT" ...).
const char *entityTypeName(const EntityData &data);

} // namespace host
