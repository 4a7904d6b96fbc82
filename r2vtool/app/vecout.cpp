// Entities from the delivered 1/1024-pixel ints and kind-5 double arrays, and
// their JSON and SVG forms. Numbers are written with enough digits to give
// the delivered values back.
#include "r2vtool/app/vecout.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Turns callback data into a flat list of drawing entities and prints that list as JSON or SVG. A
// front end's callbacks append to the vector last given to vecBegin, held in this one file-wide
// pointer, so vecBegin has to run before the first delivery and the vector has to outlive the
// last. Each entity's values are stored in a fixed order per kind, and both writers rely on that
// order when they pair values with names. Scaling and the half-pixel shift happen once, on the way
// in, so the writers print stored numbers unchanged.
std::vector<VecEntity>* current = nullptr;

// Lengths (radii, widths) as delivered; positions moved by half a pixel,
// because the vectorizer puts a pixel's centre at whole numbers and the
// output's origin is the top-left pixel's corner.
double px(int value) { return value / 1024.0; }
// Takes a position already in pixels, while the int overload scales first: the int 2048 becomes
// 2.0 and then 2.5. The argument's type alone picks the overload, so passing a raw 1/1024 count as
// a double would skip the scaling.
double at(double value) { return value + 0.5; }
double at(int value) { return at(px(value)); }

// Ten significant digits, with sign, point and exponent, fit well inside the 32 bytes.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The index from must fall on an x. A lone last value without its partner is dropped, and {1.5,
// 2.5, 3.5, 4.5} gives [[1.5,2.5],[3.5,4.5]].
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

// Pieces are appended to the growing text one by one: no chain of temporary
// strings per entity, and none of the literal-plus-string chains on which
// GCC's optimizer raised a false -Wrestrict warning.
void jsonField(std::string& out, const char* name, double value) {
  // The separator comes first, so the object must already hold a member; the writers put "kind"
  // there.
  out += ", \"";
  out += name;
  out += "\": ";
  out += num(value);
}

// The names set how many values are read, without a check, so values must hold at least that many,
// in the same order.
void jsonFields(std::string& out, std::initializer_list<const char*> names,
                const std::vector<double>& values) {
  size_t i = 0;
  for (const char* name : names) jsonField(out, name, values[i++]);
}

void svgAttribute(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void svgAttributes(std::string& out, std::initializer_list<const char*> names,
                   const std::vector<double>& values) {
  size_t i = 0;
  for (const char* name : names) svgAttribute(out, name, num(values[i++]));
}

// The stroke at the entity's width (1 when none was delivered), dashed when
// the entity is.
void strokeAttributes(std::string& out, const VecEntity& e) {
  const double width = e.width > 0 ? e.width : 1;
  // A single dash length also serves as the gap in SVG. At width 3 both are 12, and the group's
  // round caps then reach 1.5 into each end of the gap, leaving 9 visible.
  svgAttribute(out, "stroke-width", num(width));
  if (e.dashed) svgAttribute(out, "stroke-dasharray", num(4 * width));
}

}  // namespace

void vecBegin(std::vector<VecEntity>* sink) { current = sink; }

void vecConvertCallBack(int kind, int* data, vrRecord*) {
  if (current == nullptr) return;
  VecEntity e{};
  // The low four bits pick the shape and bit 16 marks dashes, so 17 is a dashed line: 17 & 0xF is
  // 1 and 17 & 16 is set.
  const int base = kind & 0xF;
  e.dashed = (kind & 16) != 0;
  switch (base) {
    case 1:
      e.kind = VecEntity::Line;
      e.values = {at(data[0]), at(data[1]), at(data[2]), at(data[3])};
      e.width = px(data[4]);
      break;
    case 2:
      e.kind = VecEntity::Arc;
      // The radius at index 2 goes through px, since a length must not take the half-pixel shift
      // that the centre and both ends get.
      e.values = {at(data[0]), at(data[1]), px(data[2]), at(data[3]),
                  at(data[4]), at(data[5]), at(data[6])};
      e.width = px(data[7]);
      break;
    case 3:
      e.kind = VecEntity::Circle;
      e.values = {at(data[0]), at(data[1]), px(data[2])};
      e.width = px(data[3]);
      break;
    case 4:
      e.kind = VecEntity::Triangle;
      // No width is read for a triangle; it stays 0 and vecSvg fills the shape instead of stroking
      // it.
      for (int i = 0; i < 6; ++i) e.values.push_back(at(data[i]));
      break;
    default:
      // Leaves before the push, so an unknown shape adds no empty entity.
      return;
  }
  current->push_back(std::move(e));
}

void vecContourCallBack(int kind, void* data) {
  if (current == nullptr) return;
  if (kind == 1) {
    // Kind 1 brings the same five ints as the other callback, so the conversion is shared; the
    // null stands for the record, which is not used there.
    vecConvertCallBack(1, static_cast<int*>(data), nullptr);
    return;
  }
  if (kind != 5) return;
  const auto* array = static_cast<const double*>(data);
  VecEntity e{};
  e.kind = VecEntity::Polyline;
  // Only the width needs scaling here. The points are already in pixels and take just the
  // half-pixel shift.
  e.width = array[0] / 1024.0;
  // The second double is the number of points, not of coordinates: with 2 points the loop reads
  // indices 2 to 5.
  const auto n = static_cast<long>(array[1]);
  for (long i = 0; i < n; ++i) {
    e.values.push_back(at(array[2 + 2 * i]));
    e.values.push_back(at(array[3 + 2 * i]));
  }
  current->push_back(std::move(e));
}

std::string vecJson(const std::vector<VecEntity>& entities, int status) {
  std::string out = "{\"status\": " + std::to_string(status) + ", \"entities\": [";
  bool first = true;
  for (const VecEntity& e : entities) {
    // The flag first also shapes the ending: with no entities the list closes on the same line as
    // [].
    out += first ? "\n  " : ",\n  ";
    first = false;
    const auto& v = e.values;
    switch (e.kind) {
      case VecEntity::Line:
        out += "{\"kind\": \"line\"";
        jsonFields(out, {"x1", "y1", "x2", "y2"}, v);
        jsonField(out, "width", e.width);
        out += e.dashed ? ", \"dashed\": true}" : ", \"dashed\": false}";
        break;
      case VecEntity::Arc:
        out += "{\"kind\": \"arc\"";
        jsonFields(out, {"cx", "cy", "r", "x1", "y1", "x2", "y2"}, v);
        jsonField(out, "width", e.width);
        out += e.dashed ? ", \"dashed\": true}" : ", \"dashed\": false}";
        break;
      case VecEntity::Circle:
        out += "{\"kind\": \"circle\"";
        jsonFields(out, {"cx", "cy", "r"}, v);
        jsonField(out, "width", e.width);
        out += '}';
        break;
      case VecEntity::Triangle:
        out += "{\"kind\": \"triangle\", \"points\": ";
        out += pointList(v, 0);
        out += '}';
        break;
      case VecEntity::Polyline:
        out += "{\"kind\": \"polyline\"";
        jsonField(out, "width", e.width);
        out += ", \"points\": ";
        out += pointList(v, 0);
        out += '}';
        break;
    }
  }
  out += first ? "]}\n" : "\n]}\n";
  return out;
}

std::string vecSvg(const std::vector<VecEntity>& entities, double width, double height) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  svgAttribute(out, "width", num(width));
  svgAttribute(out, "height", num(height));
  // A view box as large as the drawing makes one user unit one pixel, so entity values need no
  // transform.
  svgAttribute(out, "viewBox", "0 0 " + num(width) + " " + num(height));
  out += ">\n<g fill=\"none\" stroke=\"black\" stroke-linecap=\"round\">\n";
  for (const VecEntity& e : entities) {
    const auto& v = e.values;
    switch (e.kind) {
      case VecEntity::Line:
        out += "<line";
        svgAttributes(out, {"x1", "y1", "x2", "y2"}, v);
        strokeAttributes(out, e);
        out += "/>\n";
        break;
      case VecEntity::Arc: {
        // Delivered arcs run counter-clockwise as seen on the page (y down),
        // which SVG calls sweep 0; the large-arc flag follows from the turn.
        const double a0 = std::atan2(v[1] - v[4], v[3] - v[0]);
        const double a1 = std::atan2(v[1] - v[6], v[5] - v[0]);
        // Brought into (0, 2π] before the large-arc test. With centre (10,10), start (15,10) and
        // end (10,5) the angles are 0 and π/2, a quarter turn with flag 0; with the ends swapped,
        // -π/2 becomes 3π/2 and the flag is 1.
        double sweep = a1 - a0;
        while (sweep <= 0) sweep += 2 * M_PI;
        std::string path = "M ";
        path += num(v[3]) + " " + num(v[4]);
        path += " A " + num(v[2]) + " " + num(v[2]);
        // The three numbers are the ellipse's rotation, the large-arc flag and the sweep flag.
        path += sweep > M_PI ? " 0 1 0 " : " 0 0 0 ";
        path += num(v[5]) + " " + num(v[6]);
        out += "<path";
        svgAttribute(out, "d", path);
        strokeAttributes(out, e);
        out += "/>\n";
        break;
      }
      case VecEntity::Circle:
        out += "<circle";
        svgAttributes(out, {"cx", "cy", "r"}, v);
        strokeAttributes(out, e);
        out += "/>\n";
        break;
      case VecEntity::Triangle:
      case VecEntity::Polyline: {
        std::string points;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
          if (i > 0) points += ' ';
          points += num(v[i]);
          points += ',';
          points += num(v[i + 1]);
        }
        out += e.kind == VecEntity::Triangle ? "<polygon" : "<polyline";
        svgAttribute(out, "points", points);
        if (e.kind == VecEntity::Triangle) {
          // Overrides the group's fill and stroke, since strokeAttributes would outline the
          // zero-width triangle at width 1.
          out += " fill=\"black\" stroke=\"none\"";
        } else {
          strokeAttributes(out, e);
        }
        out += "/>\n";
        break;
      }
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}
