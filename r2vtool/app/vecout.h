// What imgvector writes: the entities the front end delivered, in pixels, as
// JSON and as an SVG drawing of them at their widths.
#pragma once

#include <string>
#include <vector>

#include "r2vtool/r2vtool.h"

struct VecEntity {
  enum Kind { Line, Arc, Circle, Triangle, Polyline } kind;
  double width = 0;
  bool dashed = false;  // a dashed line or arc (delivered kind + 16)
  // line: x1 y1 x2 y2; arc: cx cy r x1 y1 x2 y2; circle: cx cy r;
  // triangle and polyline: x y pairs.
  std::vector<double> values;
};

// The callbacks of the two front ends, collecting into the sink last begun.
void vecBegin(std::vector<VecEntity>* sink);
void vecConvertCallBack(int kind, int* data, vrRecord* record);
void vecContourCallBack(int kind, void* data);

std::string vecJson(const std::vector<VecEntity>& entities, int status);
std::string vecSvg(const std::vector<VecEntity>& entities, double width, double height);
