// The twelve formats. The bitonal ones the desktop does not know get types of
// our own from the MIME package (mimepackage.cpp); CALS files, the one kind
// among them with a signature the file layer detects, share one type whatever
// their extension, the others are known by extension alone.
#include "launcher/assocformats.h"

#include <strings.h>

namespace launcher {

AssocFormatTable MakeAssocFormatTable() {
  return {{
      {".cg4", 1002, 1, " CG4", true, "image/x-cals"},
      {".rlc", 1003, 1, " RLC", true, "image/x-korvane-rlc"},
      {".cal", 1007, 1, "CAL", true, "image/x-cals"},
      {".cals", 1008, 1, "CALS", true, "image/x-cals"},
      {".gp4", 1009, 1, "GP4", true, "image/x-cals"},
      {".mil", 1010, 1, "MIL", true, "image/x-cals"},
      {".rst", 1011, 1, "RST", true, "image/x-korvane-rst"},
      {".bmp", 1001, 0, " BMP", false, "image/bmp"},
      {".pcx", 1004, 0, " PCX", false, "image/vnd.zbrush.pcx"},
      {".png", 1005, 0, " PNG", false, "image/png"},
      {".tif", 1006, 0, " TIF", false, "image/tiff"},
      {".tiff", 1012, 0, "TIFF", false, "image/tiff"},
  }};
}

bool InDefaultSet(const AssocFormat &row) {
  return row.isDefault == 1 || row.checkBoxId == 1006 || row.checkBoxId == 1012;
}

AssocFormat *FindAssocFormat(AssocFormatTable &table, const std::string &extension) {
  const std::string dotted = !extension.empty() && extension.front() == '.' ? extension : "." + extension;
  for (AssocFormat &row : table)
    if (strcasecmp(row.extension, dotted.c_str()) == 0) return &row;
  return nullptr;
}

} // namespace launcher
