// The entity walk of vector-to-raster conversion: one entity at a time,
// classified by its type name, its colour resolved into a pen width, block
// references walked cell by cell through a placement chain, and the kinds
// without a writer of their own exploded and burnt piece by piece.
#pragma once

#include "host/app/resbuf.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "plugin/shell/coords.h"

// Results of RasterizeEntity beyond the writers' 0 and 2.
inline constexpr int kWalkEndOfList = 1;
inline constexpr int kWalkLeftAlone = 4;
inline constexpr int kWalkExploded = 5;

// Nested block references deeper than this are refused (a block that holds
// itself, directly or through others).
inline constexpr int kMaxBlockDepth = 64;

// Work units of the driver's progress meter: counted before the walk,
// taken off by the walk, the whole percentage last shown.
extern int ProgressTotal, ProgressRemaining, ProgressShown;
// 1 when the entity is one the driver's run selected.
int InRasterizeSelection(const ads_name entity);
// Moves the meter when the whole percentage done has changed.
void UpdateRasterizeProgress();

// Adds the entity's work units to ProgressTotal: one an entity, a block's
// units once per array cell, a dimension's block and itself; 1 for the end
// of a block's list, else 0.
int CountRasterizeWork(const ads_name entity);

// Burns one entity. rasterFlag 1 burns, 0 feeds the open selection;
// inheritedColour and inheritedLinetype are the enclosing reference's (0 and
// "" at top level); counted 1 when the progress total counted the entity.
int RasterizeEntity(const ads_name entity, const TransformLink *chain, int rasterFlag, int inheritedColour,
                     const char *inheritedLinetype, int counted);

// The run's line width (drawing units) in pixels, half away from zero: at
// least 1, at most 32767.
int RasterizePixelWidth(double width);
// The width an entity of the colour is burnt with: the colour's pen (pen
// switch on), the run's pixel width (pen switch off), or the line width
// when no pen has the colour; rounded once, no minimum.
int EntityPenWidth(int colour, int penSwitch, int rasterFlag);
// Pixel width of the pen of a colour (the incoming width is not used),
// rounded in pixels and again in drawing units, at least 1.
int PenPixelWidth(int width, int colour, int rasterFlag);
// How an entity inside a block is burnt: 0 in place, 5 through a copy, 4
// not at all, 2 unreadable.
int NestedEntityVerdict(const ads_name entity);
// 4 for a solid-filled hatch, 5 for a patterned one, 2 when it cannot be read.
int HatchVerdict(const ads_name entity);
// 1 when a copy of the entity, extended data included, was appended.
int MakeEntityCopy(const ads_name entity);
// The value of the list's last group 70 (0 when none).
void ReadFlags70(const resbuf *list, int *value);
// 1 when the list's first group 2 is a non-empty name.
int HasBlockName(const resbuf *list);

// The entity opened for read with its class index (0 light polyline, 1
// heavy polyline, 2 text, 3 multiline text, 4 leader); an empty handle and
// -1 for another class (reported).
host::Opened<host::Entity> OpenAndClassifyEntity(const ads_name entity, int *classIndex);
