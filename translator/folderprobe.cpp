// The output folder probe: a file is created in the folder and removed again.
// The probe file gets a name of its own (mkstemp), so a file of the user's that
// happens to carry the probe's name is never emptied or deleted.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/messagebox.h"
#include "translator/translatordlg.h"

int32_t ProbeOutputFolder(const std::string& folder) {
  std::string probe = folder + "--------XXXXXX";
  int fd = mkstemp(probe.data());
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return 1;
  }
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      ShowMessageBox("Invalid path name", kTranslatorAppName, MB_OK | MB_ICONINFORMATION);
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      ShowMessageBox("Access path denied", kTranslatorAppName, MB_OK | MB_ICONINFORMATION);
      break;
    default: break;
  }
  return 0;
}
