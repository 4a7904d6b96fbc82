// Line-feature tables: rows and columns of small objects that are really
// parts of a line (dotted leaders, dashed rules, rows of periods) are found in
// a coarse table of small-object length per long thin cell and marked class 8
// so that the noise passes leave them. Also the page's language and
// orientation test used by text-row cleaning, and the loader of the line
// network's parameters that runs before the tables.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cleantool/scpage.h"

// One pass each (scale, build, filter, examine strong cells, free); 1.
int run_ftab_h(scPage* page);
int run_ftab_v(scPage* page);

// Build and filter the table; 1, or 0 when it cannot be made.
int make_ftab_h(scPage* page, int32_t xsize, int32_t ysize, int32_t xext, int32_t minsize, int32_t countsave);
int make_ftab_v(scPage* page, int32_t xsize, int32_t ysize, int32_t yext, int32_t minsize, int32_t countsave);
// Examine the strong cells of the table and mark line members; 1, or 0 when
// a query record could not be had (the pass then ends).
int save_ftab_h(scPage* page, int32_t xsize, int32_t ysize, int32_t xext, int32_t lthresh, double varthresh,
                int32_t linetol, int32_t minmeanmass);
int save_ftab_v(scPage* page, int32_t xsize, int32_t ysize, int32_t yext, int32_t lthresh, double varthresh,
                int32_t linetol, int32_t minmeanmass);
// Releases the table of the last make_ftab_h or make_ftab_v.
void free_ftab();
// The cell (row, column) of the current table; 0 outside it or without one.
int32_t ftab_cell(int32_t row, int32_t column);

// Page language and orientation: -1 not computed.
extern int32_t isEnglish;
extern int32_t isUpsidedown;
// Decides both flags from the page's text rows when isEnglish is -1.
void set_isEnglish(scPage* page);

// The line network's parameters. Nothing evaluates it.
constexpr int32_t kLineNetMaxInputs = 30;
constexpr int32_t kLineNetMaxOutputs = 5;
constexpr int32_t kLineNetMaxLevels = 5;
constexpr int32_t kLineNetMaxNodes = 30;
struct LineNet {
  int32_t inputs, outputs, levels;
  int32_t nodes[kLineNetMaxLevels];  // level 0 the inputs, the last the outputs
  double bias[kLineNetMaxLevels][kLineNetMaxNodes];
  double weight[kLineNetMaxLevels][kLineNetMaxNodes][kLineNetMaxNodes];  // [level][node][node before]
};
extern LineNet lineNet;

constexpr const char* kNetDefName = "~net.def";
// Puts the built-in parameters in place, then reads "~net.def" when one is
// found; 1 when none is found or it was read whole, 0 after a format error,
// which is reported in the error log.
int load_net_def();
// Reads a network file into net, whose values read before an error stay;
// 1, or 0 with the reason in message.
int read_net_def(std::FILE* file, LineNet* net, char* message, size_t messageSize);
