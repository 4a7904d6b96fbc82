// Registration of the formats. Failures are silent here: a format that
// cannot be registered is simply not, and shows unregistered next time.
#include "launcher/associations.h"

#include <string>

#include "launcher/desktop.h"
#include "launcher/launchcad.h"
#include "launcher/replacefile.h"

namespace launcher {

int InstallAssociations(CCmdData *data) {
  RegisterOpenCommand(data->programPath);
  AssocFormatTable table = MakeAssocFormatTable();
  for (const AssocFormat &row : table)
    if (InDefaultSet(row)) AddOpenWithList(row);
  NotifyAssociationsChanged();
  std::string path;
  FindAcadExe(*data, &path);
  if (!path.empty() && !data->programFolder.empty()) ReplaceFile(SettingsFileName(*data), "ACADEXE=" + path);
  return 1;
}

int ReadAssociations(CCmdData *data, AssocFormatTable &table) {
  data->openCommandRegistered =
      IsOpenCommandRegistered(data->programPath) || RegisterOpenCommand(data->programPath) ? 1 : 0;
  // Rows that share a type are asked about once: each question runs xdg-mime.
  for (size_t i = 0; i < table.size(); ++i) {
    size_t same = 0;
    while (same < i && std::string(table[same].mimeType) != table[i].mimeType) ++same;
    table[i].isRegistered = same < i ? table[same].isRegistered : IsFormatRegistered(table[i]) ? 1 : 0;
  }
  return 1;
}

int RegisterCheckedFormats(AssocFormatTable &table) {
  for (const AssocFormat &row : table)
    if (row.isChecked) AddOpenWithList(row);
  NotifyAssociationsChanged();
  return 1;
}

} // namespace launcher
