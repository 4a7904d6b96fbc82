// The two lines of VyrRast.cfg the launcher looks at: drawing units (any
// M on the line selects the metric template) and the product level (a P
// after the '=' selects the PLUS profile). A later line never sets a flag back.
#include <fstream>
#include <strings.h>

#include "launcher/launchcad.h"

namespace launcher {
namespace {

bool startsWithNoCase(const std::string &line, const char *prefix) {
  return strncasecmp(line.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

} // namespace

int ReadRastConfig(CCmdData *data) {
  data->imperialTemplate = 1;
  data->plusProfile = 0;
  const std::string folder = data->programFolder.empty() ? std::string(".") : data->programFolder;
  std::ifstream in(folder + "/VyrRast.cfg");
  if (!in) in.open(folder + "/vyrrast.cfg");
  if (!in) return 0;
  std::string line;
  while (std::getline(in, line)) {
    if ((startsWithNoCase(line, "ZeichnungsEinheiten") || startsWithNoCase(line, "DrawingUnits")) &&
        line.find_first_of("Mm") != std::string::npos)
      data->imperialTemplate = 0;
    if (startsWithNoCase(line, "ProductLevel") || startsWithNoCase(line, "ProduktStufe")) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos && line.find_first_of("Pp", equals) != std::string::npos) data->plusProfile = 1;
    }
  }
  return 1;
}

} // namespace launcher
