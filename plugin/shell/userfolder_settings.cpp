// The user data folder as the settings' output folder: the settings record
// comes with the raster layer state; until then the folder is only made.
#include "plugin/shell/paths.h"

int UseUserDataFolder() {
  char folder[PathBufferSize];
  return MakeUserDataFolder(folder);
}
