// Entities from the delivered 1/1024-pixel ints and kind-5 double arrays, and
// their JSON and SVG forms. Numbers are written with enough digits to give
// the delivered values back.
#include "r2vtool/app/vecout.h"

#include <cmath>
#include <cstdio>

namespace {

std::vector<VecEntity>* current = nullptr;

double px(int value) { return value / 1024.0; }

std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string pointList(const std::vector<double>& v, size_t from) {
  std::string out = "[";
  for (size_t i = from; i + 1 < v.size(); i += 2) {
    if (i > from) out += ",";
    out += '[';
    out += num(v[i]);
    out += ',';
    out += num(v[i + 1]);
    out += ']';
  }
  return out + "]";
}

}  // namespace

void vecBegin(std::vector<VecEntity>* sink) { current = sink; }

void vecConvertCallBack(int kind, int* data, vrRecord*) {
  if (current == nullptr) return;
  VecEntity e{};
  const int base = kind & 0xF;
  e.snapped = (kind & 16) != 0;
  switch (base) {
    case 1:
      e.kind = VecEntity::Line;
      e.values = {px(data[0]), px(data[1]), px(data[2]), px(data[3])};
      e.width = px(data[4]);
      break;
    case 2:
      e.kind = VecEntity::Arc;
      e.values = {px(data[0]), px(data[1]), px(data[2]), px(data[3]),
                  px(data[4]), px(data[5]), px(data[6])};
      e.width = px(data[7]);
      break;
    case 3:
      e.kind = VecEntity::Circle;
      e.values = {px(data[0]), px(data[1]), px(data[2])};
      e.width = px(data[3]);
      break;
    case 4:
      e.kind = VecEntity::Triangle;
      for (int i = 0; i < 6; ++i) e.values.push_back(px(data[i]));
      break;
    default:
      return;
  }
  current->push_back(std::move(e));
}

void vecContourCallBack(int kind, void* data) {
  if (current == nullptr) return;
  if (kind == 1) {
    vecConvertCallBack(1, static_cast<int*>(data), nullptr);
    return;
  }
  if (kind != 5) return;
  const auto* array = static_cast<const double*>(data);
  VecEntity e{};
  e.kind = VecEntity::Polyline;
  e.width = array[0] / 1024.0;
  const auto n = static_cast<long>(array[1]);
  for (long i = 0; i < n; ++i) {
    e.values.push_back(array[2 + 2 * i]);
    e.values.push_back(array[3 + 2 * i]);
  }
  current->push_back(std::move(e));
}

std::string vecJson(const std::vector<VecEntity>& entities, int status) {
  std::string out = "{\"status\": " + std::to_string(status) + ", \"entities\": [";
  bool first = true;
  for (const VecEntity& e : entities) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    const auto& v = e.values;
    switch (e.kind) {
      case VecEntity::Line:
        out += "{\"kind\": \"line\", \"x1\": " + num(v[0]) + ", \"y1\": " + num(v[1]) +
               ", \"x2\": " + num(v[2]) + ", \"y2\": " + num(v[3]) + ", \"width\": " +
               num(e.width) + ", \"snapped\": " + (e.snapped ? "true" : "false") + "}";
        break;
      case VecEntity::Arc:
        out += "{\"kind\": \"arc\", \"cx\": " + num(v[0]) + ", \"cy\": " + num(v[1]) +
               ", \"r\": " + num(v[2]) + ", \"x1\": " + num(v[3]) + ", \"y1\": " + num(v[4]) +
               ", \"x2\": " + num(v[5]) + ", \"y2\": " + num(v[6]) + ", \"width\": " +
               num(e.width) + "}";
        break;
      case VecEntity::Circle:
        out += "{\"kind\": \"circle\", \"cx\": " + num(v[0]) + ", \"cy\": " + num(v[1]) +
               ", \"r\": " + num(v[2]) + ", \"width\": " + num(e.width) + "}";
        break;
      case VecEntity::Triangle:
        out += "{\"kind\": \"triangle\", \"points\": " + pointList(v, 0) + "}";
        break;
      case VecEntity::Polyline:
        out += "{\"kind\": \"polyline\", \"width\": " + num(e.width) +
               ", \"points\": " + pointList(v, 0) + "}";
        break;
    }
  }
  return out + (first ? "]}\n" : "\n]}\n");
}

std::string vecSvg(const std::vector<VecEntity>& entities, double width, double height) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) +
                    "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " +
                    num(height) + "\">\n<g fill=\"none\" stroke=\"black\" stroke-linecap=\"round\">\n";
  for (const VecEntity& e : entities) {
    const auto& v = e.values;
    const std::string stroke = " stroke-width=\"" + num(e.width > 0 ? e.width : 1) + "\"";
    switch (e.kind) {
      case VecEntity::Line:
        out += "<line x1=\"" + num(v[0]) + "\" y1=\"" + num(v[1]) + "\" x2=\"" + num(v[2]) +
               "\" y2=\"" + num(v[3]) + "\"" + stroke + "/>\n";
        break;
      case VecEntity::Arc: {
        // Delivered arcs run counter-clockwise as seen on the page (y down),
        // which SVG calls sweep 0; the large-arc flag follows from the turn.
        const double a0 = std::atan2(v[1] - v[4], v[3] - v[0]);
        const double a1 = std::atan2(v[1] - v[6], v[5] - v[0]);
        double sweep = a1 - a0;
        while (sweep <= 0) sweep += 2 * M_PI;
        out += "<path d=\"M " + num(v[3]) + " " + num(v[4]) + " A " + num(v[2]) + " " +
               num(v[2]) + " 0 " + (sweep > M_PI ? "1" : "0") + " 0 " + num(v[5]) + " " +
               num(v[6]) + "\"" + stroke + "/>\n";
        break;
      }
      case VecEntity::Circle:
        out += "<circle cx=\"" + num(v[0]) + "\" cy=\"" + num(v[1]) + "\" r=\"" + num(v[2]) +
               "\"" + stroke + "/>\n";
        break;
      case VecEntity::Triangle:
      case VecEntity::Polyline: {
        std::string points;
        for (size_t i = 0; i + 1 < v.size(); i += 2)
          points += (i ? " " : "") + num(v[i]) + "," + num(v[i + 1]);
        if (e.kind == VecEntity::Triangle)
          out += "<polygon points=\"" + points + "\" fill=\"black\" stroke=\"none\"/>\n";
        else
          out += "<polyline points=\"" + points + "\"" + stroke + "/>\n";
        break;
      }
    }
  }
  return out + "</g>\n</svg>\n";
}
