// ezdxf as the oracle of an attached image: the drawing saved after an
// attach (and after activating the image, which adds the pick definition's
// dictionary) opens in ezdxf, passes its audit, and holds the image entity
// linked to its definition with the file, the pixel size and the placement
// the attach gave.
#include "plugin/images/tests/imagetest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// Prints, for each IMAGE of model space: its definition's file name, the
// definition's pixel size, the entity's pixel size, insert, u and v (one
// pixel each); then the audit's error count.
constexpr const char *kScript = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for image in doc.modelspace().query("IMAGE"):
    d = image.image_def
    print("IMAGE", d.dxf.filename, int(d.dxf.image_size.x), int(d.dxf.image_size.y),
          int(image.dxf.image_size.x), int(image.dxf.image_size.y),
          "%.9f %.9f %.9f %.9f %.9f %.9f" % (image.dxf.insert.x, image.dxf.insert.y,
          image.dxf.u_pixel.x, image.dxf.u_pixel.y, image.dxf.v_pixel.x, image.dxf.v_pixel.y))
print("ERRORS", len(auditor.errors))
)";

std::string runOracle(const std::filesystem::path &dir, const std::string &dxf) {
  std::ofstream(dir / "oracle.py") << kScript;
  const std::string command =
      "/usr/bin/python3 " + (dir / "oracle.py").string() + " " + dxf + " > " + (dir / "oracle.txt").string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "oracle.txt");
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

TEST(ImageDxfPeer, TheSavedAttachOpensInEzdxfWithItsSizeAndPlacement) {
  const auto dir = scratch("peer-dxf");
  const std::string tiff = writeTiff(dir / "plan.tif", 300, 200, 100);
  Session s;
  const double at[2] = {10, 20};
  std::string name = "image";
  host::ObjectId id;
  ASSERT_EQ(CreateImageDefAndEntity(name, tiff, at, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1) << s.out;
  // A second, turned image of the same file.
  host::ObjectId turned;
  name = "image";
  const double at2[2] = {100, 100};
  ASSERT_EQ(CreateImageDefAndEntity(name, tiff, at2, 1, 1, std::numbers::pi / 2, 0, 3, 1, 0, &turned, ""), 1);
  ASSERT_EQ(SetActiveImage(id), 1);
  ASSERT_EQ(ZevInitializeImageState(0, nullptr, nullptr, nullptr, nullptr), 1) << s.out;

  const std::string dxf = (dir / "plan.dxf").string();
  std::string error;
  ASSERT_TRUE(s.session.documents().saveDocument(*s.session.documents().curDocument(), dxf, &error)) << error;
  ZevReleaseState();

  const std::string out = runOracle(dir, dxf);
  const double px = 25.4 / 100;
  char line[512];
  std::snprintf(line, sizeof line, "IMAGE %s 300 200 300 200 %.9f %.9f %.9f %.9f %.9f %.9f", tiff.c_str(), 10.0, 20.0,
                px, 0.0, 0.0, px);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // Turned a quarter: u up, v to the left, moved right by the height.
  std::snprintf(line, sizeof line, "IMAGE %s 300 200 300 200 %.9f %.9f %.9f %.9f %.9f %.9f", tiff.c_str(),
                100 + 200 * px, 100.0, 0.0, px, -px, 0.0);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find("ERRORS 0"), std::string::npos) << out;
}
