// Skew measurement and straightening of a scanned page: votes of text rows
// and long straight lines in a table of angle bins, and the rotation of the
// page by the winning angle. Angles in radians; positive means lines that
// descend to the right (y grows downward).
#pragma once

#include <cstdint>

#include "cleantool/scobject.h"
#include "cleantool/sclevel.h"
#include "korvane/tpicture.h"
#include "r2vtool/r2vtool.h"

// Writes the angle the page was turned by (0 when none) and returns the
// page, straightened in place (the picture core turns pages of 14 inches and
// more, into the same record). An angle below the measure's accuracy (0.05
// degree) leaves the page as it is. A null picture gives angle 0 and null.
// A failure leaves the picture as it was, writes angle 0 and sets the
// last-error word (1 when memory ran out); success leaves the word as the
// caller left it, so a caller clears it before the call and reads it after.
TPicture* Deskew(TPicture* picture, double* angle);
// Deskew for the despeckle driver, which grabs the same page's objects next:
// when the page is left as it was and the call runs in the caller's scratch
// heap, *kept (when given) receives the objects the measure grabbed, as a
// level chain of level 0 alone just as a fresh grab of the page leaves it;
// the caller frees it. Otherwise, and on failure, *kept is null.
TPicture* DeskewKeepingObjects(TPicture* picture, double* angle, scLevel** kept);

// Turns the picture in place about its centre by nearest neighbour; 1, or 0
// with the picture unchanged.
int RotateImage(TPicture* picture, double angle);
// Gives the picture the content of another of its size, tile for tile, through
// the journal; 1, or 0 with the picture unchanged when its pool runs dry.
int replacePictureContent(TPicture* picture, const TPicture* content);

// Vectorises one object of the picture (the picture keeps it); the
// vectoriser's status, or 0 when no frame could be made.
int scVrObjectGrabber(TPicture* picture, const scObject* object, int16_t spatialDistance,
                      convertCallBack callback);

// The angle table: 20 bins of votes, each a mean, a count that grows by 2 per
// vote and a weight. It keeps its votes between calls until the next reset.
constexpr int SC_ANGLE_BINS = 20;
void resetAngleTable(double maximumAngle, double minimumLength, int32_t columns, int32_t rows);
// The parameters of the last reset, read by the line votes.
double angleTableMaximum();
double angleTableMinimumLength();
int32_t angleTableColumns();
int32_t angleTableRows();
void voteAngle(double angle, double tolerance, int32_t weight);
int32_t bestAngle(int32_t minimumCount, double* angle);
// The weighted spread (standard deviation) of the means of the bins that lie
// within the window of the given angle, 0 without such bins; *share (when
// given) receives the part of their weight that the bin of that very angle
// holds.
double angleSpread(double around, double window, double* share);

// Row votes of the character objects filed in the grid; orientation 1 means
// the objects are transposed (vertical text).
void measureRowSkew(scLevel* level, scGrid* grid, int32_t low, int32_t high, int orientation);
int32_t chainRight(scObject* object, scGrid* grid, int32_t low);
// Votes of the long lines among the level's big objects; 1 with the angle.
int measureLineSkew(scLevel* level, double* angle);
int32_t measureObjectSkew(TPicture* picture, const scObject* object, double maximumAngle,
                          double minimumLength, int32_t minimumCount, int first, double* angle);
void lineAngleCallback(int kind, int* data, vrRecord* record);
