// The image quality of the working drawing's raster variables, draft while a
// drawing loads.
#include "plugin/images/rastervariables.h"

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "plugin/shell/dbhelpers.h"

int SetRasterVariables(int mode) {
  host::Database *db = WorkingDatabase();
  host::ObjectId id;
  if (db != nullptr && db->rasterVariables(&id, true) == host::Es::Ok) {
    if (auto vars = db->open<host::RasterVariables>(id, host::OpenMode::ForWrite)) {
      vars->quality = mode == 1 ? 0 : 1;
      return 1;
    }
  }
  acutPrintf("Can't access RasterVariables for write\n");
  acutPrintf("Is ZEV.ARX loaded?\n");
  return 0;
}
