// Character extraction by seed fill (bodies in progress).
#include "textrec/extract.h"

textCharNode* extractCharacters(rastImage, rastGC) { return nullptr; }
int32_t seedFillStep(TPicture*, textPixelStack*, textPixelStack*, textPixelStack*, TPixelAddress,
                     int32_t, int32_t) {
  return 0;
}
int32_t makeCharNode(textCharNode**, textCharNode**, textPixelStack*) { return 0; }
void rotatePointAbout(double, double, double, double, double x, double y, double* rx,
                      double* ry) {
  *rx = x;
  *ry = y;
}
int32_t rotateCharExtents(const textCharNode*, textCharResult*, double) { return 0; }
void lastExtentShifts(double* sx, double* sy) { *sx = *sy = 0; }
void freeCharsAndResults(textCharNode*, textCharResult*) {}
int32_t freeStringArrays(int32_t* count, double**, textPoint**, char***) {
  *count = 0;
  return 1;
}
