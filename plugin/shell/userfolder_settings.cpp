// The user data folder as the settings' output folder.
#include "plugin/shell/paths.h"

#include <cstdio>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/commands/layerstate.h"

int UseUserDataFolder() {
  char folder[PathBufferSize] = "";
  if (!MakeUserDataFolder(folder)) {
    // The folder that could not be made, when it got as far as a name.
    if (folder[0] != '\0') acutPrintf("%s\n", folder);
    return 0;
  }
  std::size_t n = std::strlen(folder);
  // The settings keep folders with their trailing separator.
  if (n == 0 || folder[n - 1] != '/') {
    if (n + 1 >= sizeof RasterSettings.folder) return 0;
    folder[n++] = '/';
    folder[n] = '\0';
  }
  if (n >= sizeof RasterSettings.folder) return 0;
  return CopySetting(RasterSettings.folder, folder) ? 1 : 0;
}
