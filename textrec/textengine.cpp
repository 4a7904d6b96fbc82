// The back ends of the engine's text codes (bodies in progress).
#include "textrec/textengine.h"

int32_t selectTextInWindow(const G_EXTENTS*, uint32_t*, uint32_t*, rastGC, rastImage, rastImage,
                           rastImage, rastImage) {
  return 7;
}
int32_t selectTextAlongLine(const G_LINE*, uint32_t*, uint32_t*, rastGC, rastImage, rastImage,
                            rastImage, rastImage) {
  return 7;
}
int32_t convertText(rastImage, int32_t, double, textStringFunc, const int16_t*, int32_t, int32_t,
                    int32_t, int32_t, int32_t, int32_t, char**, int32_t, void*, int32_t, int32_t,
                    int32_t, void*, int32_t) {
  return 0;
}
int32_t trainText(int32_t, const int16_t*, int32_t, char**, void*) { return 1; }
int32_t textWordInit(int32_t, char**, int32_t*, int32_t, const char*) { return 1; }
int32_t textWordSave(int32_t*) { return 0; }
int32_t textTouchInit(const char*, const char*) { return 1; }
void textrecInstallEngineHooks() {}
