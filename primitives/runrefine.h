// Run refinement shared by line, circle and arc selection: the runs found near
// the user's figure sit in run pictures and are sorted into the accepted
// picture (the figure) and the crossing picture (what crosses, joins or touches
// it), by a run-width histogram, fits of run centres, run filters, stretch
// rules, segment checks and the repair of the figure where lines cross it.
// The figure reaches these steps through a membership test, a column function
// and the selection context.
#pragma once

#include <cstdint>

#include "korvane/ppicture.h"

struct SelectionContext {
  // Fitted line: the mean point and a direction scaled to 32767; the line is
  // x * dirY - y * dirX = lineC.
  int32_t meanX, meanY, dirX, dirY;
  int64_t lineC;
  // Fitted circle; radius 0 means there is none and widths are plain widths.
  int64_t circleX, circleY;
  int32_t radius;
  int64_t radius2;
  int32_t side;       // -1 left or top, +1 right or bottom
  int32_t tolerance;  // of the line membership test
  int64_t inner, outer;  // squared radii bounding the ring membership test
};

// One selection at a time, on the engine's thread.
extern SelectionContext selectionContext;

// Whether the run (first column, row, width) belongs to the fitted figure.
typedef bool (*RunMembership)(int32_t first, int32_t row, int32_t width);
// The fitted figure's column at a row.
typedef int32_t (*FigureColumn)(int32_t row);

constexpr int32_t RUN_HISTOGRAM_BINS = 100;

struct CrossingRecord;

// Run picture helpers that also serve the figure-specific code.
PSlice* ppRow(const PPicture* p, int32_t row);
bool ppRowEmpty(const PPicture* p, int32_t row);

void clear_run_histogram(int32_t* histogram);
int32_t run_histogram_peak(const int32_t* histogram);
void accumulate_run_centres(PPicture* picture, int32_t limit, bool swap);
void accumulate_row_centres(PPicture* picture, int32_t first, int32_t last, int32_t limit,
                            bool swap);
int32_t radial_run_width(int32_t first, int32_t width);

// Each step returns 1, or 0 when a run operation ran out of memory; a missing
// picture makes a step do nothing.
int split_crossed_runs(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                       int32_t L, RunMembership test);
int merge_row_runs(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                   int32_t last, int32_t L, RunMembership test, int32_t* histogram);
int reclassify_runs(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                    int32_t last, int32_t L, RunMembership test);
int fork_free(PPicture* source, PPicture* crossing, PPicture* accepted, const PSlice* run,
              int32_t row);
int absorb_short_stretches(PPicture* source, PPicture* crossing, PPicture* accepted,
                           int32_t first, int32_t last, int32_t m, int32_t L);
int extend_crossing_flares(PPicture* crossing, PPicture* accepted, int32_t first, int32_t last,
                           int32_t m);
int check_segments(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t first,
                   int32_t last, FigureColumn column, int32_t L);
int segment_direction_check(PPicture* crossing, PPicture* accepted, int32_t startCentre,
                            int32_t startRow, int32_t endCentre, int32_t endRow,
                            FigureColumn column, bool* moved);
void trim_segment_ends(PPicture* accepted, int32_t start, int32_t end, FigureColumn column,
                       bool trimStart, bool trimEnd);
int src_run_matches(const PPicture* source, int32_t row, int32_t first, int32_t last,
                    int32_t tolerance);

// The crossings of the figure: an empty list is a success; a failure for
// memory sets *failed (code 1, "locate_intersects").
CrossingRecord* locate_intersects(PPicture* source, PPicture* crossing, PPicture* accepted,
                                  int32_t first, int32_t last, bool* failed);
int absorb_crossing_stretches(PPicture* crossing, PPicture* accepted, CrossingRecord** list);
void close_intersect_bounds(PPicture* crossing, int32_t first, int32_t last, CrossingRecord* list);
int bridge_intersects(PPicture* source, PPicture* crossing, PPicture* accepted, int32_t L,
                      FigureColumn column, CrossingRecord* list);
void free_intersects(CrossingRecord* list);
