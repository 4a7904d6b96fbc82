// The object that stands in the drawing's named-objects dictionary under
// "SAVER" while a save runs, and the adding and removing of that entry.
#pragma once

#include "host/db/object.h"

// No data of its own: its presence in a written drawing is what counts.
class Saver : public host::DbObject {
public:
  Saver() = default;
  HOST_DB_OBJECT(Saver, "SAVER")

private:
  Saver(const Saver &) = default;
};

// A fresh entry under "SAVER" in the working database (an old one goes
// first); nothing when the dictionary does not open for write.
void AddSaverEntry();
// Erases the entry when it is there and the dictionary opens for write.
void RemoveSaverEntry();
// 1 when the working database holds a live "SAVER" entry.
int HasSaverEntry();
