// Pixel-to-model map of image entities (conventions in the header).
#include "host/db/imagegeom.h"

#include "host/db/ocs.h"

namespace host {

Matrix3d imagePixelToModel(const ImageData &im) {
  // Pixel y runs down while v points up, so the origin moves to the top edge. With height 100, v =
  // (0, 1, 0) and origin 0, pixel y 0 lies at model y 100 and pixel y 100 at 0.
  Vector3d down = -1.0 * im.v;
  Vector3d z = normalized(cross(im.u, im.v));
  return Matrix3d::fromAxes(im.origin + im.height * im.v, im.u, down, z);
}

bool imageModelToPixel(const ImageData &im, Matrix3d *out) {
  // Parallel or zero u and v have no cross product to normalize, so they are refused before the
  // matrix is built.
  if (!(cross(im.u, im.v).length() > 0)) return false;
  return imagePixelToModel(im).inverse(out);
}

std::array<Point3d, 4> imageCorners(const ImageData &im) {
  Matrix3d m = imagePixelToModel(im);
  return {m.apply({0, 0, 0}), m.apply({im.width, 0, 0}), m.apply({im.width, im.height, 0}),
          m.apply({0, im.height, 0})};
}

Point3d clipVertexToPixel(Point3d v) { return {v.x + 0.5, v.y + 0.5, 0}; }

std::vector<Point3d> imageBoundaryModel(const ImageData &im) {
  if (!im.clipped || im.clipBoundary.size() < 2) {
    std::array<Point3d, 4> c = imageCorners(im);
    return {c.begin(), c.end()};
  }
  Matrix3d m = imagePixelToModel(im);
  std::vector<Point3d> pixels;
  if (im.clipBoundary.size() == 2) {
    Point3d a = clipVertexToPixel(im.clipBoundary[0]), b = clipVertexToPixel(im.clipBoundary[1]);
    // Corners (-0.5, -0.5) and (9.5, 4.5) become (0, 0), (10, 0), (10, 5) and (0, 5).
    pixels = {a, {b.x, a.y, 0}, b, {a.x, b.y, 0}};
  } else {
    for (Point3d v : im.clipBoundary) pixels.push_back(clipVertexToPixel(v));
    // Drops a repeated closing vertex, but never goes below three.
    if (pixels.size() > 3 && pixels.front() == pixels.back()) pixels.pop_back();
  }
  std::vector<Point3d> out;
  for (Point3d p : pixels) out.push_back(m.apply(p));
  return out;
}

} // namespace host
