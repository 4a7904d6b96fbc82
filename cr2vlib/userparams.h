// The CAD and MAP parameter modules: values kept in user units (inch,
// millimetre or pixel by a units letter) and converted once to pixels at the
// dpi of the first read after they went stale.
#pragma once

#include <cstdint>

// MAP value ids as the MAP file driver copies them.
enum : int {
  MAP_NOISE_MIN = 0,
  MAP_NOISE_MAX = 1,
  MAP_SMOOTHING = 2,
  MAP_SMALL_MIN = 3,
  MAP_SMALL_MAX = 4,
  MAP_SPARE = 5,
  MAP_SMALL_MODE = 6,
  MAP_LINE_WIDTH_MAX = 7,
};

// CAD value ids as the CAD file driver uses them.
enum : int {
  CAD_NOISE_MIN = 0,
  CAD_NOISE_MAX = 1,
  CAD_SMALL_MIN = 2,
  CAD_SMALL_MAX = 3,
  CAD_SPARE = 4,
  CAD_SMALL_MODE = 5,
  CAD_LINE_WIDTH_MAX = 6,
  CAD_SPATIAL_DISTANCE = 7,
};

void set_mapparam_val(int id, double value);
void set_mapparam_bol(int id, int value);
void set_mapparam_widths(const double widths[8]);
void set_mapparam_units(char units);
void set_mapparam_stale();
int get_mapparam(int id, double dpi);
int* get_mapparam_widths(int selector, double dpi);
int get_mapparam_bol(int id, double dpi);

// The CAD module's values are set here; every setter but the switch setter
// makes the converted values stale.
void set_param_val(int id, double value);
void set_param_bol(int id, int value);
void set_param_widths(const double widths[8]);
void set_param_units(char units);
int get_param(int id, double dpi);
int* get_param_widths(int selector, double dpi);
int get_param_bol(int id, double dpi);

// Rounds a value in user units to whole pixels; invalid units are reported
// and give 1. Shared by both modules, which pass their own source and line.
int vrUserToPixels(double value, char units, double dpi, const char* source, long line);

// Truncates toward zero like a C conversion, held within the int range (NaN 0).
int vrTruncateToInt(double value);

struct MAPPARAMS {
  char units;
  double d0;
  double d1;
  int32_t i0;
  int32_t i1;
  int32_t i2;
  double d2;
  double lineWidths[8];
  int32_t i3;
  int64_t l0;
  double d3;
  double d4;
  int32_t i4;
  int32_t i5;
  int32_t i6;
  int32_t i7;
  double d5;
  int32_t i8;
  char name[28];
  int32_t i9;
  int32_t i10;
};

struct R2VPARAMS {
  char units;
  double d0;
  double d1;
  int32_t i0;
  int32_t i1;
  int32_t i2;
  int32_t i3;
  int32_t i4;
  double d2;
  double d3;
  double lineWidths[8];
  int32_t i5;
  int64_t l0;
  double d4;
  double d5;
  int32_t i6;
  int32_t i7;
  int32_t i8;
  int32_t i9;
  double d6;
  int32_t i10;
  char name[28];
  int32_t i11;
  int32_t i12;
};

MAPPARAMS* CreateMAPPARAMS();
R2VPARAMS* CreateR2VPARAMS();
