// Vector databases: the objects of one conversion, the raster objects that
// still belong to them, the bounds of the image part and the marks of the
// processing steps done; their selection, passes and release.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

struct VrObject;

struct vrDatabase {
  uint8_t kind;                 // 1 CAD, 2 MAP
  vrRecord* objects;            // first object record
  VrObject* rasterObjects;      // grabbed objects kept unvectorised, owned
  int16_t x0, y0, x1, y1;       // bounds of the image part, pixels
  uint32_t junctionsDone;
  uint32_t extendedInteger;
  uint32_t mapVectorized;
  uint32_t mapTopoDeseg2Done;
  uint32_t mapSpatialDone;
  uint32_t mapPolylinesDone;
  uint32_t mapSpatialPolylinesDone;
  uint32_t mapTopoVecDone;
  uint32_t cadTopoVecDone, cadTopoArcDone;
  uint32_t cadSpatialVecDone, cadSpatialArcDone;
  uint32_t cadVectorized;
  uint32_t symbolsDone;
  uint32_t flatArcStepDone;
};

struct vrDatabasePair {
  vrDatabase* large;
  vrDatabase* small;
};

vrDatabase* vrCreateVrDatabaseHandle();
// Bounds in pixels; values outside the 16-bit range are refused (0, a warning
// logged, the database unchanged). 1 when stored.
int vrSetDatabaseBounds(vrDatabase* db, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void vrAddVrObject(vrRecord* object, vrDatabase* db);
void vrRemoveFirstObject(vrDatabase* db);
void vrSelectRecords(vrDatabase* db, uint16_t mask);
vrRecord* vrNextRecord();
void vrEndSelection();
void vrMergeShortLinks(vrDatabase* db);
void vrMergeShortLinksObject(vrRecord* object);
void vrFinishDeseg(vrDatabase* db);
int vrVrObjectEmpty(vrRecord* object);
void vrFreeVrDatabase(vrDatabase* db);
void vrFreeVrDatabasePair(vrDatabasePair* pair);
void vrFreeMapDatabase(vrDatabase* db);
void vrFreeMapDatabasePair(vrDatabasePair* pair);

// Passes on the current root, run by the database operations above.
void V_Merge_short_links();
void V_Finish_deseg_object();
void V_Lift_references_to_owners(vrRecord* junction);
void V_Remove_loop_junction(vrRecord* junction);
void V_Owners_to_primitives(int ownerType, int primitiveType);
