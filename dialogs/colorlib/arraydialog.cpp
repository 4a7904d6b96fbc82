// The array settings: rectangular (rows, columns and their distances, which
// may instead be picked in the drawing) or polar (number of items, angle to
// fill, whether the items turn). Only the chosen kind's fields are checked
// and kept.
#include <cmath>
#include <string>

#include "dialogs/colorlib/colorlib.h"
#include "dialogs/colorlib/libdialog.h"
#include "host/ui/dialogs.h"

namespace {

// The bound on the size of the fill angle, both ends included: 360 and -360 are accepted, 360.5 is
// refused.
constexpr double kFullTurn = 360.0;

// Enables one box and disables the other. It runs once before the dialog starts and again at each
// change of kind, so the fields open to input match the kind shown.
void showKind(colorlib::LibDialog &dialog, bool rectangular) {
  dialog.enable("rectangular_box", rectangular);
  dialog.enable("polar_box", !rectangular);
}

} // namespace

int ColorLibArray(void *, ArrayDialogParams *params, const PromptLookups *lookups) {
  if (!params) return 0;
  // The out fields are cleared first, so an early return leaves no value of a previous call in the
  // record.
  params->pickSpacing = 0;
  params->errorCode = 0;
  colorlib::LibDialog dialog;
  if (!dialog.open("colorlib_array")) {
    params->errorCode = dialog.errorCode();
    return 0;
  }
  const bool rectangular = params->rectangular != 0;
  dialog.set("kind", rectangular ? "rectangular" : "polar");
  dialog.set("rows", std::to_string(params->rows));
  dialog.set("columns", std::to_string(params->columns));
  dialog.set("row_distance", colorlib::realText(params->rowDistance));
  dialog.set("column_distance", colorlib::realText(params->columnDistance));
  dialog.set("items", std::to_string(params->polarCount));
  dialog.set("fill_angle", colorlib::realText(params->fillAngle));
  dialog.set("rotate", params->rotateItems ? "1" : "0");
  showKind(dialog, rectangular);

  // The tile actions write into this copy, and the caller's record receives it only after the
  // dialog ends with OK. A cancel therefore changes nothing in the record but the two out fields.
  ArrayDialogParams edited = *params;
  // Answers false so that a reader can show its message and fail in one return; the dialog stays
  // open for a correction.
  auto refuse = [&](int number, const char *fallback) {
    dialog.message(colorlib::dialogText(lookups, number, fallback));
    return false;
  };
  // Both counts are parsed before either is stored: with "3" and "0" the call is refused and a
  // keeps its old value. A null second key skips the second field, and b is then left alone.
  auto readCounts = [&](const char *first, int &a, const char *second, int &b) {
    int x = 0, y = 1;
    if (!colorlib::readInteger(dialog.get(first), x) || x < 1 ||
        (second && (!colorlib::readInteger(dialog.get(second), y) || y < 1)))
      return refuse(colorlib::kTextWholeCounts, "Rows, columns and the number of items must be whole numbers above 0.");
    a = x;
    if (second) b = y;
    return true;
  };
  // Negative distances pass, only 0 and unreadable text are refused. Nothing is stored until both
  // have been read.
  auto readDistances = [&] {
    double row = 0, column = 0;
    if (!colorlib::readReal(dialog.get("row_distance"), row) || row == 0 ||
        !colorlib::readReal(dialog.get("column_distance"), column) || column == 0)
      return refuse(colorlib::kTextDistances, "The distances must be numbers other than 0.");
    edited.rowDistance = row;
    edited.columnDistance = column;
    return true;
  };
  auto readPolar = [&] {
    double angle = 0;
    // With no second key the last argument only fills the reference parameter and is not written
    // through it.
    if (!readCounts("items", edited.polarCount, nullptr, edited.polarCount)) return false;
    if (!colorlib::readReal(dialog.get("fill_angle"), angle) || angle == 0 || std::fabs(angle) > kFullTurn)
      return refuse(colorlib::kTextFillAngle, "The angle to fill must be a number other than 0, from -360 to 360.");
    edited.fillAngle = angle;
    return true;
  };

  dialog.onTile("kind", [&](const host::CallbackPacket &p) { showKind(dialog, p.value != "polar"); });
  dialog.onTile("accept", [&](const host::CallbackPacket &) {
    const bool rect = dialog.get("kind") != "polar";
    // The && reads the distances only once the counts have passed, so a press of accept shows at
    // most one message.
    const bool valid = rect ? readCounts("rows", edited.rows, "columns", edited.columns) && readDistances() : readPolar();
    if (!valid) return;
    edited.rectangular = rect ? 1 : 0;
    edited.rotateItems = dialog.get("rotate") == "1" ? 1 : 0;
    dialog.close(host::DLGOK);
  });
  // The distances are to be picked, so only the counts need be right.
  dialog.onTile("pick", [&](const host::CallbackPacket &) {
    // The typed distances are not read here, so the record goes back with those it came with, and
    // pickSpacing tells the caller to replace them.
    if (!readCounts("rows", edited.rows, "columns", edited.columns)) return;
    edited.rectangular = 1;
    edited.rotateItems = dialog.get("rotate") == "1" ? 1 : 0;
    edited.pickSpacing = 1;
    dialog.close(host::DLGOK);
  });

  const int status = dialog.run();
  if (status != host::DLGOK) {
    // A negative status means the dialog failed to run and hands on its error; a cancel leaves 0,
    // which is how the caller tells the two apart.
    params->errorCode = status < 0 ? dialog.errorCode() : 0;
    return 0;
  }
  *params = edited;
  return 1;
}
