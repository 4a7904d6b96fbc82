// Conversion drivers: a raster file, a picture or a grabbed object set run
// through the per-object chain into a pair of vector databases, one for the
// page's objects and one for its small objects. Three recovery markers name
// what a run holds, so that a front end can release it after a fatal report.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrobjgb.h"
#include "cr2vlib/vrparam.h"

using vrProgressAdapter = void (*)(double done, double total);

struct vrRecoveryMarkers {
  VrObject* pending;         // grabbed objects not yet taken
  vrDatabase* current;       // the database being filled
  vrDatabasePair* pair;      // the pair being built or handed out
};
extern vrRecoveryMarkers vrMarkers;

void vrClearRecoveryMarkers();
// Releases what the markers name (CAD or MAP databases) and clears them.
void vrReleaseRecovery(bool map);

vrDatabasePair* vrCadR2v(FILE* file, int32_t format, vrRecogParam* param, vrProgressAdapter adapter);
vrDatabasePair* vrCadR2vImage(const TPicture* picture, vrRecogParam* param,
                              vrProgressAdapter adapter);
vrDatabasePair* vrCadR2vObjects(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter);
vrDatabasePair* vrMapR2v(FILE* file, int32_t format, vrRecogParam* param, vrProgressAdapter adapter);
vrDatabasePair* vrMapR2vRaster(const TPicture* picture, vrRecogParam* param,
                               vrProgressAdapter adapter);
vrDatabase* vrCadR2vSet(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter);
vrDatabase* vrMapR2vSet(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter);

// The per-object chains: a grabbed object (released on the way) or a frame
// that is already made, into one vector object.
vrRecord* vrCadR2vObject(VrObject* object, const vrRecogParam* param);
vrRecord* vrCadR2vFrame(VrFrame* frame, const vrRecogParam* param);
vrRecord* vrMapR2vObject(VrObject* object, const vrRecogParam* param);
VrObjectSet* vrGrabImageObjects(const TPicture* picture);

// Rewrites eight widths in place as the ascending list of their distinct
// positive values ended by -1; a negative width is reported with the caller's
// source, line and text and ends the run.
void vrSortLineWidths(int widths[8], const char* source, long line, const char* message);

// A parameter module's value for a 16-bit field of the record: a value
// beyond the field's range takes the nearest value it can hold instead of
// wrapping round into another meaning; `least` raises the lower end.
int16_t vrShortField(int value, int least = INT16_MIN);

// Copies a parameter module's eight converted widths, raised to 2 at least
// and sorted, into the record's width list ended by 0xFFFF (a width beyond
// the signed 16-bit range is held at its top); a negative width is reported with the caller's source, line and text.
void vrWidthsFromModule(vrRecogParam* param, const int* moduleWidths, const char* source,
                        long line, const char* message);
