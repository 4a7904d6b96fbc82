// The colour tool choice: reduction, separation or two colours.
#include <array>
#include <string>

#include "dialogs/colorlib/colorlib.h"
#include "dialogs/colorlib/libdialog.h"
#include "host/ui/dialogs.h"

namespace {

// Radio keys by tool number.
constexpr std::array<const char *, 3> kToolKeys = {"reduce", "separate", "bitonal"};

} // namespace

int ColorLibChooseTool(void *, int *tool, const PromptLookups *) {
  if (!tool) return 0;
  colorlib::LibDialog dialog;
  if (!dialog.open("colorlib_tool")) return 0;
  // The range test guards the index into the key table; a proposal outside it leaves the tile as
  // the dialog opened it. A proposal of 1 selects "separate".
  if (*tool >= kColorToolReduce && *tool <= kColorToolBitonal) dialog.set("tool", kToolKeys[static_cast<size_t>(*tool)]);
  // Stands as the answer if the tile's value matches none of the keys.
  int chosen = kColorToolReduce;
  dialog.onTile("accept", [&](const host::CallbackPacket &) {
    const std::string key = dialog.get("tool");
    for (size_t i = 0; i < kToolKeys.size(); ++i)
      if (key == kToolKeys[i]) chosen = static_cast<int>(i);
    dialog.close(host::DLGOK);
  });
  // The caller's tool is written only after OK, so a cancel keeps the proposal.
  if (dialog.run() != host::DLGOK) return 0;
  *tool = chosen;
  return 1;
}
