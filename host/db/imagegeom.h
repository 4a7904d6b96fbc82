// Where an image entity's pixels lie in the model.
//
// Pixel coordinates have (0, 0) at the TOP-LEFT corner of the image, x to
// the right along a row, y DOWN a column; pixel (i, j) is the unit square
// [i, i+1) x [j, j+1), so its centre is (i + 0.5, j + 0.5) and (width,
// height) is the bottom-right corner. The model's y runs up: the image's
// origin (group 10) is its BOTTOM-left corner, u one pixel along a row, v
// one pixel up a column. Hence
//   model = origin + x * u + (height - y) * v
//   pixel (0, 0)          -> origin + height * v       (top-left corner)
//   pixel (width, height) -> origin + width * u         (bottom-right corner)
// A turned or mirrored image is only other u and v; the map is the same.
//
// The clip boundary is stored in pixel-CENTRE coordinates (the file's form):
// the same axes shifted by half a pixel, the whole image being (-0.5, -0.5)
// to (width - 0.5, height - 0.5).
#pragma once

#include "host/db/entitydata.h"

#include <array>
#include <vector>

namespace host {

// Pixel coordinates to model coordinates (pixel z goes along u x v).
Matrix3d imagePixelToModel(const ImageData &image);
// Model to pixel coordinates; false when u and v do not span a plane.
bool imageModelToPixel(const ImageData &image, Matrix3d *out);

// The image's corners in the model: top-left, top-right, bottom-right,
// bottom-left (pixel order).
std::array<Point3d, 4> imageCorners(const ImageData &image);

// A clip boundary vertex (pixel-centre coordinates) as pixel coordinates.
Point3d clipVertexToPixel(Point3d clipVertex);

// The outline that shows: the clip boundary when clipping is on (a
// rectangle given by two corners becomes four), the image's corners
// otherwise; model coordinates, not repeating the first vertex.
std::vector<Point3d> imageBoundaryModel(const ImageData &image);

} // namespace host
