// The dispatch of the modes. The registry here is the user's INI store, so
// "administrator" means that the store can be written; associations are
// registered for the user, never for the whole machine.
#include "launcher/startup.h"

#include <ctime>
#include <ostream>

#include "launcher/associations.h"
#include "launcher/desktop.h"
#include "launcher/formatsdialog.h"
#include "launcher/launchcad.h"
#include "platform/registry.h"

namespace launcher {

// Tests whether the registry can be written, parses the arguments into a CCmdData and runs the
// mode found there. The rights result guards installing, uninstalling and the dialog, while help
// and opening a file go on without it. The dialog works on a table that has been through
// ReadAssociations, and the same table is read back afterwards to decide whether there is anything
// to register.
const char *const kLauncherUsage =
    "usage: assoclaunch FILE       open a raster file in korvane\n"
    "       assoclaunch -i         register for the default formats (per user)\n"
    "       assoclaunch -u         remove every registration made\n"
    "       assoclaunch            the formats dialog: answers on standard input,\n"
    "                              lines 'tile EXT 0|1', 'about', 'accept', 'cancel'\n";

bool RightsTest() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64];
  // asctime_r needs at least 26 bytes and ends its text with a newline, which is stored with the
  // value.
  if (localtime_r(&now, &local) == nullptr || asctime_r(&local, text) == nullptr) return false;
  RegistryValue value;
  value.type = RegistryValueType::Text;
  value.text = text;
  // Only this write decides the answer; a failure of the user's timestamp below goes unreported.
  const bool admin = RegistrySetValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\VYR\\Assoclaunch", "TimestampLM", value);
  RegistrySetValue("HKEY_CURRENT_USER\\SOFTWARE\\VYR\\Assoclaunch", "Timestamp", value);
  return admin;
}

int LauncherMain(const std::vector<std::string> &argv, std::istream &in, std::ostream &out) {
  CCmdData data;
  data.isAdmin = RightsTest() ? 1 : 0;
  ParseCommandLine(argv, &data);
  switch (data.mode) {
  case ModeHelp:
    out << kLauncherUsage;
    return 0;
  case ModeOpen:
    ReadRastConfig(&data);
    return OpenInCad(data) == 1 ? 0 : 1;
  case ModeInstall:
    if (data.isAdmin != 1) return 1;
    InstallAssociations(&data);
    return 0;
  case ModeUninstall:
    if (data.isAdmin != 1) return 1;
    return UnregisterAll() ? 0 : 1;
  default: {
    if (data.isAdmin != 1) {
      ShowLauncherMessage(data, "This application must be ran as Administrator");
      return 1;
    }
    AssocFormatTable table = MakeAssocFormatTable();
    ReadAssociations(&data, table);
    FormatsDialog dialog(table);
    if (RunFormatsDialog(dialog, in, out) == DialogEnd::Applied) {
      // Accepting can leave no row checked, for instance when the checked boxes are all greyed,
      // and then nothing is registered.
      bool any = false;
      for (const AssocFormat &row : table) any = any || row.isChecked;
      if (any) RegisterCheckedFormats(table);
    }
    return 0;
  }
  }
}

} // namespace launcher
