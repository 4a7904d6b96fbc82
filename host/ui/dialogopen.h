// The runtime's private record of one open dialog: its model, the DCL tiles
// behind it, the callbacks bound to it and whether it is running.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/ui/dialogs.h"

namespace host {

struct DialogRuntime::Open {
  DialogId id = 0;
  DialogModel* model = nullptr;
  DclTile root;                       // a copy: the file may be unloaded meanwhile
  std::vector<const DclTile*> defs;   // parallel to model->tiles
  std::vector<int> parent;            // index of each tile's cluster, -1 for the dialog
  std::map<std::string, TileCallback> actions;
  TileCallback defaultAction;
  bool running = false;
  bool finished = false;
  int status = DLGCANCEL;

  int indexOf(const std::string& key) const;
  bool enabled(int index) const; // the tile and every cluster around it
  int radioCluster(int index) const; // the radio cluster holding a radio button, or -1
  void selectRadio(int index);
};

} // namespace host
