// What the CAD and MAP drivers share: one course from object set to database
// pair, told apart by a family record (source, texts, parameter module, the
// set converter).
#pragma once

#include "cr2vlib/vrr2v.h"

struct vrDriverFamily {
  const char* source;
  const char* noMemory;       // text for a pair that cannot be had
  long fileLine, imageLine;   // its lines for the file and the other drivers
  void (*fillFromModule)(vrRecogParam* param, double dpi);  // file drivers
  vrDatabase* (*convertSet)(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter);
};

// From a set (null: none) to a pair; fromFile fills the parameters first.
vrDatabasePair* vrRunDriver(const vrDriverFamily& family, VrObjectSet* set, vrRecogParam* param,
                            vrProgressAdapter adapter, bool fromFile);

// The shared part of a set converter: a database of the given kind filled by
// chain(object) for each object of the set, with progress and markers.
vrDatabase* vrConvertSet(VrObjectSet* set, uint8_t kind, vrProgressAdapter adapter,
                         vrRecord* (*chain)(VrObject*, const vrRecogParam*),
                         const vrRecogParam* param);

