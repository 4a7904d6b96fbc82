// ezdxf as the oracle of a detach: the drawing saved after one image was
// attached and detached and another attached opens in ezdxf, passes its
// audit, and holds only the second image, linked to its definition.
#include "plugin/images/tests/imagetest.h"

#include <cstdlib>
#include <fstream>

#include "host/app/modules.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"

using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// Walks the whole entity database rather than model space, so an IMAGE left behind in any layout
// or block is printed too. An image whose definition cannot be resolved prints NO-DEFINITION
// instead of raising an exception.
constexpr const char *kScript = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for image in doc.entitydb.values():
    if image.dxftype() == "IMAGE":
        d = image.image_def
        print("IMAGE", d.dxf.filename if d is not None else "NO-DEFINITION")
for d in doc.objects.query("IMAGEDEF"):
    print("IMAGEDEF", d.dxf.filename)
print("ERRORS", len(auditor.errors))
)";

} // namespace

TEST(ImageDetachPeer, TheDrawingSavedAfterADetachHoldsNoImageWithoutItsDefinition) {
  const auto dir = scratch("peer-detach");
  const std::string first = writeTiff(dir / "first.tif", 64, 48, 100);
  const std::string second = writeTiff(dir / "second.tif", 32, 16, 100);
  imagetest::ModuleSession s("GATTACH\n!file " + first + "\nGDETACH\nGATTACH\n!file " + second + "\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  s.session.runScript();
  const std::string dxf = (dir / "plan.dxf").string();
  // Saved before shutdown, while the session still has its current document to write.
  ASSERT_TRUE(s.session.documents().saveDocument(*s.session.documents().curDocument(), dxf, &error)) << error;
  s.session.shutdown();

  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before Python opens it.
  std::ofstream(dir / "oracle.py") << kScript;
  const std::string command = "/usr/bin/python3 " + (dir / "oracle.py").string() + " " + dxf + " > " +
                              (dir / "oracle.txt").string() + " 2>&1";
  // An uncaught Python exception, such as an unreadable drawing, gives a non-zero exit status and
  // stops the test here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "oracle.txt");
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  // Compares the whole output: a leftover first image or definition would add a line, and so would
  // a warning, since stderr goes to the same file.
  EXPECT_EQ(out, "IMAGE " + second + "\nIMAGEDEF " + second + "\nERRORS 0\n") << s.out;
}
