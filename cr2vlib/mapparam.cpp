// The MAP parameter module: values set in user units by the contour command,
// converted to pixels at the first read after the stale marker.
#include "cr2vlib/ogmm.h"
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrerror.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/mapparam";

struct MapState {
  double dpi;
  char units;
  double values[8];
  int intValues[8];  // ids 2 and 6, stored truncated
  int switches[6];
  double widths[8];
  // Starts at zero, so the first read converts even if the stale marker was never set.
  int converted;
  int pixels[8];
  int pixelWidths[8];
};

MapState state{};

bool storedAsInt(int id) { return id == MAP_SMOOTHING || id == MAP_SMALL_MODE; }

// The setters leave the converted mark alone, so a changed value, width or unit, or a different
// dpi, reaches the pixels only after set_mapparam_stale; until then the earlier conversion stands.
void convert(double dpi) {
  if (state.converted) return;
  state.dpi = dpi;
  for (int id = 0; id < 8; ++id)
    if (!storedAsInt(id))
      state.pixels[id] = vrUserToPixels(state.values[id], state.units, dpi, kSource, 97);
  // With units 'I' and 300 dpi, a width of 0.012 gives 3.6, which rounds to 4 pixels. Unknown
  // units log an error for each value and store 1.
  for (int i = 0; i < 8; ++i)
    state.pixelWidths[i] = vrUserToPixels(state.widths[i], state.units, dpi, kSource, 97);
  state.converted = 1;
}

void illegal(const char* message, long line) {
  vrLogError(kSource, line, VR_LEVEL_SEVERE, VR_ERR_INVALID, message, nullptr, 0);
}

}  // namespace

void set_mapparam_val(int id, double value) {
  if (id < 0 || id > 7) return illegal("set_mapparam_val() - illegal param id", 214);
  if (storedAsInt(id)) {
    // Free of units and dpi, so it can be read back at once without the stale marker: 2.9 becomes
    // 2, NaN becomes 0.
    state.intValues[id] = vrTruncateToInt(value);
  } else {
    state.values[id] = value;
  }
}

void set_mapparam_bol(int id, int value) {
  if (id < 2 || id > 5) return illegal("set_mapparam_bol() - illegal param id", 242);
  state.switches[id] = value;
}

void set_mapparam_widths(const double widths[8]) {
  for (int i = 0; i < 8; ++i) state.widths[i] = widths[i];
}

void set_mapparam_units(char units) { state.units = units; }

void set_mapparam_stale() { state.converted = 0; }

int get_mapparam(int id, double dpi) {
  // Conversion comes before the id check, so even a refused id uses up the stale marker with its
  // dpi.
  convert(dpi);
  if (id < 0 || id > 7) {
    illegal("get_mapparam() - illegal param id", 173);
    return 1;
  }
  return storedAsInt(id) ? state.intValues[id] : state.pixels[id];
}

int* get_mapparam_widths(int selector, double dpi) {
  convert(dpi);
  // A bad selector is logged but still gets the array, which is shared: a later conversion
  // overwrites it in place.
  if (selector != 0) illegal("get_mapparam - invalid param id", 307);
  return state.pixelWidths;
}

int get_mapparam_bol(int id, double dpi) {
  convert(dpi);
  if (id < 2 || id > 5) {
    illegal("get_mapparam - invalid param id", 280);
    return 0;
  }
  return state.switches[id];
}

MAPPARAMS* CreateMAPPARAMS() {
  // Null also when the object heap has not been created. Fields not set below stay zero, and the
  // block lives until ogmmHeapFree or ogmmDestroy.
  auto* p = static_cast<MAPPARAMS*>(ogmmHeapCalloc(1, sizeof(MAPPARAMS)));
  if (p == nullptr) {
    vrLogError(kSource, 334, VR_LEVEL_FATAL, VR_ERR_NOMEM, "CreateMAPPARAMS - out of memory",
               nullptr, 0);
    return nullptr;
  }
  static const double widths[8] = {0.012, 0.025, 0.036, 0.05, 0.05, 0.05, 0.05, 0.05};
  p->units = 'I';
  p->d0 = 0;
  p->d1 = 0.01;
  p->i0 = 0;
  p->i1 = 1;
  p->i2 = 0;
  p->d2 = 0.08;
  for (int i = 0; i < 8; ++i) p->lineWidths[i] = widths[i];
  p->i3 = 2;
  p->l0 = 0;
  p->d3 = 0.08;
  p->d4 = 0.01;
  p->i4 = 1;
  p->i5 = 0;
  p->i6 = 32;
  p->i7 = 0;
  p->d5 = 1.0;
  p->i8 = 0;
  p->name[0] = 'S';
  p->name[1] = 'a';
  p->name[2] = 'r';
  p->name[3] = 'n';
  p->i9 = 80;
  p->i10 = 2;
  return p;
}
