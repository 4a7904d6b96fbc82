// The colour reduction: the number of colours to keep, within the caller's
// range, or the choice of two colours instead.
#include <string>

#include "dialogs/colorlib/colorlib.h"
#include "dialogs/colorlib/libdialog.h"
#include "host/ui/dialogs.h"

// Runs the colorlib_reduce dialog over the caller's request and returns 1 only when it closes with
// OK. The accept handler checks the entry and leaves the answer in target and reduce; the request
// itself is written after run(), so a cancel or a failed open changes nothing in it.
int ColorLibReduceColors(void *, ColorReduceRequest *request, const PromptLookups *lookups) {
  if (!request) return 0;
  colorlib::LibDialog dialog;
  if (!dialog.open("colorlib_reduce")) return 0;
  dialog.set("present", std::to_string(request->present));
  dialog.set("range", std::to_string(request->minimum) + " - " + std::to_string(request->maximum));
  dialog.set("count", std::to_string(request->target));

  // Starts from the caller's number, so choosing bitonal hands it back whatever was typed.
  int target = request->target;
  bool reduce = true;
  dialog.onTile("action", [&](const host::CallbackPacket &p) { dialog.enable("count", p.value == "reduce"); });
  dialog.onTile("accept", [&](const host::CallbackPacket &) {
    reduce = dialog.get("action") != "bitonal";
    int count = 0;
    // Both ends count as valid: with 4 to 256, 4 passes while 3, 257 and "12x" keep the dialog
    // open.
    if (reduce && !(colorlib::readInteger(dialog.get("count"), count) && count >= request->minimum &&
                    count <= request->maximum)) {
      dialog.message(colorlib::dialogText(lookups, colorlib::kTextColourCount,
                                          "Enter a whole number of colours within the range shown."));
      return;
    }
    if (reduce) target = count;
    dialog.close(host::DLGOK);
  });
  if (dialog.run() != host::DLGOK) return 0;
  request->target = target;
  request->reduce = reduce ? 1 : 0;
  return 1;
}
