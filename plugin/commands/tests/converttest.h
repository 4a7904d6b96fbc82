// Test support for the conversion commands: ezdxf reading the drawing a
// session saved, one line per entity with its layer and geometry.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/commands/tests/edittest.h"
#include "tests/support/drawgen.h"

namespace converttest {

// Prints every LINE, CIRCLE, ARC, SOLID and POLYLINE of model space with its
// layer and geometry, then the audit's error count.
inline constexpr const char *kDxfOracle = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in doc.modelspace():
    t = e.dxftype()
    if t == "LINE":
        print("LINE", e.dxf.layer, "%.4f %.4f %.4f %.4f" % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    elif t == "CIRCLE":
        print("CIRCLE", e.dxf.layer, "%.4f %.4f %.4f" % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
    elif t == "ARC":
        print("ARC", e.dxf.layer, "%.4f %.4f %.4f %.4f %.4f" % (e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
              e.dxf.start_angle, e.dxf.end_angle))
    elif t == "SOLID":
        print("SOLID", e.dxf.layer, " ".join("%.4f %.4f" % (e.dxf.get(k).x, e.dxf.get(k).y) for k in ("vtx0", "vtx1", "vtx2")))
    elif t in ("POLYLINE", "LWPOLYLINE"):
        pts = list(e.points())
        print("POLYLINE", e.dxf.layer, len(pts), "%.4f %.4f %.4f %.4f" % (pts[0][0], pts[0][1], pts[-1][0], pts[-1][1]))
    elif t != "IMAGE":
        print("OTHER", t)
print("ERRORS", len(auditor.errors))
)";

inline std::string readDxf(const std::filesystem::path &dir, const std::string &dxf) {
  std::ofstream(dir / "oracle.py") << kDxfOracle;
  const std::string command =
      "/usr/bin/python3 " + (dir / "oracle.py").string() + " " + dxf + " > " + (dir / "oracle.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "oracle.txt");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Saves the session's drawing in dir and reads it back through ezdxf; the
// audit must find nothing.
inline std::string savedDxf(edittest::EditSession &e, const std::filesystem::path &dir) {
  const std::string dxf = (dir / "out.dxf").string();
  std::string error;
  EXPECT_TRUE(e.s.session.documents().saveDocument(*e.s.session.documents().curDocument(), dxf, &error)) << error;
  const std::string text = readDxf(dir, dxf);
  EXPECT_NE(text.find("ERRORS 0"), std::string::npos) << text;
  return text;
}

} // namespace converttest
