// Look-ups in the recorded model of a dialog.
#include "host/ui/dialogmodel.h"

namespace host {

TileModel* DialogModel::tile(const std::string& key) {
  if (key.empty()) return nullptr;
  for (TileModel& t : tiles)
    if (t.key == key) return &t;
  return nullptr;
}

const TileModel* DialogModel::tile(const std::string& key) const {
  return const_cast<DialogModel*>(this)->tile(key);
}

} // namespace host
