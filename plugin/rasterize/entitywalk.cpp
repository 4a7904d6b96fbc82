// The entity walk, not built yet: nothing is burnt.
#include "plugin/rasterize/entitywalk.h"

int RasterizeEntity(const ads_name, const TransformLink *, int, int, const char *, int) { return 0; }
int PenPixelWidth(int width, int, int) { return width; }
int NestedEntityVerdict(const ads_name) { return 0; }
int HatchVerdict(const ads_name) { return 4; }
int MakeEntityCopy(const ads_name) { return 0; }
void ReadFlags70(const resbuf *, int *value) { *value = 0; }
int HasBlockName(const resbuf *) { return 0; }
host::Opened<host::Entity> OpenAndClassifyEntity(const ads_name, int *classIndex) {
  *classIndex = -1;
  return {};
}
