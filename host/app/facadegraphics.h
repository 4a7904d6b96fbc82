// The module-facing calls on the current document's editor that facade.h
// lacked: coordinate translation between world, UCS and display, transient
// vectors, the redraw of one entity, the graphics screen, and the text of a
// database status.
#pragma once

#include "host/app/facade.h"

extern "C" {

// A point (or, when disp is non-zero, a displacement) from one coordinate
// system to another: each given as RTSHORT 0 world, 1 UCS, 2 display.
// RTERROR for other codes, an entity name, or no document.
int acedTrans(const ads_point pt, const resbuf *from, const resbuf *to, int disp, ads_point result);
// Draws a transient vector (twice removes it). colour -1 draws in complement.
int acedGrDraw(const ads_point from, const ads_point to, int colour, int highlight);
// With a null name: clears the transient vectors. With an entity's name:
// RTNORM when the entity is in the drawing (the headless host has nothing
// to repaint), else RTERROR. mode is accepted as given.
int acedRedraw(const ads_name name, int mode);
int acedGraphScr();

} // extern "C"

// The text of a database status for messages.
const char *acadErrorStatusText(host::Es status);
