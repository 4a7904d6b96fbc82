// The modes that register the launcher: install (the default set, silently),
// the formats dialog's preparation and apply, and removal.
#pragma once

#include "launcher/assocformats.h"
#include "launcher/cmddata.h"

namespace launcher {

// Open command, the default set, the change notice; when korvane is found,
// Assoclaunch.ini rewritten with its one line "ACADEXE=path".
int InstallAssociations(CCmdData *data);
// Registers the open command when it is missing or runs another program,
// and sets each row's isRegistered.
int ReadAssociations(CCmdData *data, AssocFormatTable &table);
// Registers every row with isChecked, then the change notice.
int RegisterCheckedFormats(AssocFormatTable &table);

} // namespace launcher
