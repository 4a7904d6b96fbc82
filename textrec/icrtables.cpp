// The recogniser's fixed tables (cell weights, products of grey values) and
// the orientation templates that map reference cells onto a turned character.
#include <cmath>

#include "textrec/icrstate.h"
#include "textrec/tryalloc.h"

namespace {

// The table is allocated as one flat int array, which is why icrShutdown casts it back before
// delete[]. It is stored only once filled. Sample weights: 255 at offset 0,0, 208 at 0,1 and 0 at
// 5,5.
bool buildWeightTable(icrModuleState& st) {
  if (st.weights) return true;
  auto* w = reinterpret_cast<int(*)[6]>(tryNewArray<int>(6 * 6));
  if (!w) return false;
  for (int j = 0; j < 6; ++j)
    for (int k = 0; k < 6; ++k) {
      // The exponent's quotient is taken in single precision: the stored table
      // depends on it.
      float q = static_cast<float>(j * j + k * k) / 5.0f;
      w[j][k] = static_cast<int>(255.0 / std::exp(static_cast<double>(q)));
    }
  st.weights = w;
  return true;
}

bool buildProductTable(icrModuleState& st) {
  if (st.products) return true;
  auto* p = reinterpret_cast<int(*)[256]>(tryNewArray<int>(256 * 256));
  if (!p) return false;
  for (int j = 0; j < 256; ++j)
    for (int k = 0; k < 256; ++k) p[j][k] = j * k;
  st.products = p;
  return true;
}

void freeTemplates(icrModuleState& st) {
  while (icrTemplate* t = st.templates) {
    st.templates = t->next;
    delete t;
  }
}

// Each cell is turned about the grid's middle, 9.5; adding 10 instead of 9.5 makes the cast round
// to the nearest cell. At 90 degrees cell 0,0 maps to column 0 (0.5 cut) and row 19 (19.5 cut).
icrTemplate* makeTemplate(int16_t angle) {
  auto* t = tryNew<icrTemplate>();
  if (!t) return nullptr;
  t->angle = angle;
  t->next = nullptr;
  float rad = static_cast<float>(angle / 180.0 * 3.141592654);
  float s = static_cast<float>(std::sin(rad));
  float c = static_cast<float>(std::cos(rad));
  for (int j = 0; j < ICR_CELLS; ++j)
    for (int k = 0; k < ICR_CELLS; ++k) {
      int col = static_cast<int>((j - 9.5) * c + (k - 9.5) * s + 10);
      int row = static_cast<int>((k - 9.5) * c - (j - 9.5) * s + 10);
      // Only the column carries the outside mark, so a bad row must be moved into it. A column
      // that is already negative stays as it is, for example -3 for cell 0,0 at 45 degrees;
      // mapGlyph therefore tests for below 0, not for -1.
      if (col > 19 || row > 19 || row < 0) col = -1;
      t->map[j][k][0] = static_cast<int8_t>(col);
      t->map[j][k][1] = static_cast<int8_t>(row);
    }
  return t;
}

}  // namespace

icrModuleState& icrState() {
  static icrModuleState state;
  return state;
}

int icrInit(const int16_t* orientations, int count) {
  icrModuleState& st = icrState();
  if (!buildWeightTable(st) || !buildProductTable(st)) return 0;
  if (count < 0 || (count > 0 && !orientations)) return 0;
  try {
    st.orientations.assign(orientations, orientations + count);
  } catch (const std::bad_alloc&) {
    st.orientations.clear();
    freeTemplates(st);
    return 0;
  }
  // The old templates go before the new ones are made, so a pointer from icrTemplateList does not
  // outlive a later icrInit. Appending through tail keeps the order of the orientations, and the
  // list stays null-terminated after each step, so freeTemplates can clear a partly built one.
  freeTemplates(st);
  icrTemplate** tail = &st.templates;
  for (int16_t angle : st.orientations) {
    icrTemplate* t = makeTemplate(angle);
    if (!t) {
      freeTemplates(st);
      return 0;
    }
    *tail = t;
    tail = &t->next;
  }
  return 1;
}

icrTemplate* icrTemplateList() { return icrState().templates; }
int icrOrientationCount() { return static_cast<int>(icrState().orientations.size()); }
const int (*icrWeightTable())[6] { return icrState().weights; }
const int (*icrProductTable())[256] { return icrState().products; }

void icrShutdown() {
  icrModuleState& st = icrState();
  while (icrFont* f = st.fonts) {
    st.fonts = f->next;
    icrFreeFont(f);
  }
  freeTemplates(st);
  // Swapping with an empty vector gives up the storage, which clear would keep. The table pointers
  // are nulled below because the builders take a non-null pointer as already built.
  std::vector<int16_t>().swap(st.orientations);
  delete[] reinterpret_cast<int*>(st.weights);
  delete[] reinterpret_cast<int*>(st.products);
  st.weights = nullptr;
  st.products = nullptr;
  st.idCounter = 0;
}
