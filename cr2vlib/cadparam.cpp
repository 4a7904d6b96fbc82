// The CAD parameter module: the same shape as the MAP module. Its values are
// set through the setters below; a setter makes the converted values stale,
// since this module has no stale marker of its own.
#include "cr2vlib/ogmm.h"
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrerror.h"

namespace {

// Keeps one module-wide set of parameters in user units and turns them into pixels on demand. The
// setters store raw numbers, and those that affect a conversion clear the converted flag; each
// getter calls convert first, which works once and then returns early until the flag is cleared
// again. CreateR2VPARAMS stands apart: it fills a heap record with defaults and leaves this state
// alone.
constexpr const char* kSource = "cr2vlib/source/cadparam";

struct CadState {
  double dpi;
  char units;
  double values[8];
  int smallMode;  // id 5, returned as stored
  int switches[7];
  double widths[8];
  int converted;
  int pixels[8];
  int pixelWidths[8];
};

CadState state{};

void convert(double dpi) {
  if (state.converted) return;
  state.dpi = dpi;
  // Id 5 holds a mode number and not a length, so it is kept out of the unit conversion.
  for (int id = 0; id < 8; ++id)
    if (id != CAD_SMALL_MODE)
      state.pixels[id] = vrUserToPixels(state.values[id], state.units, dpi, kSource, 104);
  for (int i = 0; i < 8; ++i)
    state.pixelWidths[i] = vrUserToPixels(state.widths[i], state.units, dpi, kSource, 104);
  state.converted = 1;
}

void illegal(const char* message, long line) {
  vrLogError(kSource, line, VR_LEVEL_SEVERE, VR_ERR_INVALID, message, nullptr, 0);
}

}  // namespace

void set_param_val(int id, double value) {
  if (id < 0 || id > 7) return illegal("set_param_val() - illegal param id", 290);
  if (id == CAD_SMALL_MODE)
    state.smallMode = vrTruncateToInt(value);
  else
    state.values[id] = value;
  state.converted = 0;
}

void set_param_bol(int id, int value) {
  if (id < 0 || id > 6) return illegal("set_param_bol() - illegal param id", 300);
  // Switches have no pixel form, so the converted values stay valid here.
  state.switches[id] = value;
}

void set_param_widths(const double widths[8]) {
  for (int i = 0; i < 8; ++i) state.widths[i] = widths[i];
  state.converted = 0;
}

void set_param_units(char units) {
  // Stored numbers are not rescaled: a value of 0.5 stays 0.5 and is read in the new unit at the
  // next conversion.
  state.units = units;
  state.converted = 0;
}

int get_param(int id, double dpi) {
  convert(dpi);
  if (id < 0 || id > 7) {
    illegal("get_param() - illegal param id", 181);
    return 1;
  }
  return id == CAD_SMALL_MODE ? state.smallMode : state.pixels[id];
}

int* get_param_widths(int selector, double dpi) {
  convert(dpi);
  if (selector != 0) illegal("get_param - invalid param id", 244);
  // The array belongs to the module: the caller must not free it, and a later conversion
  // overwrites its contents.
  return state.pixelWidths;
}

int get_param_bol(int id, double dpi) {
  convert(dpi);
  if (id < 0 || id > 6) {
    illegal("get_param - invalid param id", 217);
    return 0;
  }
  return state.switches[id];
}

R2VPARAMS* CreateR2VPARAMS() {
  // The block comes zeroed, so a field not assigned below starts at 0. The caller owns the record.
  auto* p = static_cast<R2VPARAMS*>(ogmmHeapCalloc(1, sizeof(R2VPARAMS)));
  if (p == nullptr) {
    vrLogError(kSource, 271, VR_LEVEL_FATAL, VR_ERR_NOMEM, "CreateR2VPARAMS - out of memory",
               nullptr, 0);
    return nullptr;
  }
  static const double widths[8] = {0.012, 0.025, 0.036, 0.05, 0.05, 0.05, 0.05, 0.05};
  p->units = 'I';
  p->d0 = 0;
  p->d1 = 0.01;
  p->i0 = 1;
  p->i1 = 1;
  p->i2 = 1;
  p->i3 = 0;
  p->i4 = 0;
  p->d2 = 0.01;
  p->d3 = 0.08;
  for (int i = 0; i < 8; ++i) p->lineWidths[i] = widths[i];
  p->i5 = 2;
  p->l0 = 0;
  p->d4 = 0.08;
  p->d5 = 0.01;
  p->i6 = 1;
  p->i7 = 0;
  p->i8 = 32;
  p->i9 = 0;
  p->d6 = 1.0;
  p->i10 = 0;
  p->name[0] = 'S';
  p->name[1] = 'a';
  p->name[2] = 'r';
  p->name[3] = 'n';
  p->i11 = 80;
  p->i12 = 2;
  return p;
}
