// What the conversion and rasterize settings dialogs share: tiles switched
// on and off, the pen table copied in and out of the pen-size dialog's work
// table, and the fixed-width edit box.
#pragma once

#include <string>

#include "host/ui/dialogs.h"

namespace settingstiles {

void Enable(host::DialogId dialog, const char *key, bool on);
void Set(host::DialogId dialog, const char *key, const std::string &value);
// "1" when on, "0" when off.
void SetFlag(host::DialogId dialog, const char *key, int on);
// The current raster's pen table into PenWorkTable, and back.
void LoadPenWorkTable();
void StorePenWorkTable();
// "size_table" opens the pen-size dialog with client data clientData.
void BindPenSizes(host::DialogId dialog, int clientData);
// An edit of "fwidth": a number other than 0 is shown ("%.3f") and becomes
// *width; anything else is refused with dialog text 14 and the old width
// shown again.
void EditFixedWidth(const host::CallbackPacket &packet, double *width);

} // namespace settingstiles
