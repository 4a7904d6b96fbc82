// Placement and string assembly (bodies in progress).
#include "textrec/assemble.h"

int32_t splitTouchingCharacters(textCharNode**, int32_t, int32_t) { return 1; }
void placeCharacters(textCharNode*, textCharResult*) {}
int32_t assembleStrings(textCharNode**, textCharResult**, char***, int32_t* count, double**,
                        textPoint**, int32_t, double, int16_t, int32_t, int32_t, int32_t, int32_t,
                        void*) {
  *count = 0;
  return 0;
}
