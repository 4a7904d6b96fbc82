// The shared-mime-info package of the bitonal formats. CALS files carry the
// signature the file layer detects them by ("srcdocid:" opens the header);
// RLC and RST files have none, so the desktop knows them by extension.

#include "launcher/desktop.h"
#include "launcher/spawn.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

const char *const kMimePackage = "korvane-rasters.xml";

std::string MimePackageText() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                    "  <mime-type type=\"image/x-cals\">\n"
                    "    <comment>CALS raster image</comment>\n"
                    "    <magic priority=\"50\">\n"
                    "      <match type=\"string\" offset=\"0\" value=\"srcdocid:\"/>\n"
                    "    </magic>\n";
  AssocFormatTable table = MakeAssocFormatTable();
  for (const AssocFormat &row : table)
    if (std::string(row.mimeType) == "image/x-cals")
      xml += std::string("    <glob pattern=\"*") + row.extension + "\"/>\n";
  xml += "  </mime-type>\n";
  for (const AssocFormat &row : table) {
    const std::string type = row.mimeType;
    if (type.rfind("image/x-korvane-", 0) != 0) continue;
    // Above the default weight: the desktop knows .rst as a text format,
    // and a user who registers the launcher for it means the raster one.
    xml += "  <mime-type type=\"" + type + "\">\n    <comment>" + std::string(row.label + (row.label[0] == ' ')) +
           " raster image</comment>\n    <glob pattern=\"*" + row.extension + "\" weight=\"60\"/>\n  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

bool InstallMimePackage() {
  // xdg-mime takes the package's name from the file it is given.
  const char *tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/assoclaunch.XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return false;
  const std::string file = folder + "/" + kMimePackage;
  bool ok = static_cast<bool>(std::ofstream(file) << MimePackageText());
  if (ok) ok = RunAndWait({"xdg-mime", "install", "--mode", "user", file}, false).exitStatus == 0;
  unlink(file.c_str());
  rmdir(folder.c_str());
  return ok;
}

} // namespace launcher
