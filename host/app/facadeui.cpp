// The dialog and message-box calls of modules, over the session's dialog
// runtime and boxes.
#include "host/app/facadeui.h"

#include <cstring>
#include <string>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/app/support.h"
#include "host/ui/boxes.h"

namespace {

// Forwards DCL dialog calls to the session's dialog runtime and message boxes to its box service.
// Apart from loading, the dialog calls fetch the runtime through this lookup each time, so nothing
// is cached and null means there is no session. A usual run loads a file, makes a dialog from the
// returned id, fills tiles and binds callbacks, starts the dialog and ends it with a done call.
// Lists and images are filled between a start and an end call.
host::DialogRuntime *runtime() {
  host::Session *s = host::facadeSession();
  return s != nullptr ? &s->dialogs() : nullptr;
}

// Building a std::string from a null pointer is undefined, so a missing name, key or value reaches
// the runtime as an empty one.
std::string text(const char *s) { return s != nullptr ? s : ""; }

} // namespace

int ads_load_dialog(const char *file, int *dclId) {
  host::Session *s = host::facadeSession();
  if (s == nullptr || file == nullptr || dclId == nullptr) return host::RTERROR;
  const std::string path = host::findSupportFile(file, s->options().programDir);
  // An empty path means the search found nothing, so the runtime is not asked and dclId stays as
  // it was.
  if (path.empty()) return host::RTERROR;
  return s->dialogs().loadDialog(path, *dclId);
}

int ads_unload_dialog(int dclId) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->unloadDialog(dclId) : host::RTERROR;
}

int ads_new_dialog(const char *name, int dclId, host::TileCallback defaultAction, ads_hdlg *dialog) {
  host::DialogRuntime *rt = runtime();
  // The new dialog's id goes out through this pointer, so null is refused before any dialog is
  // made.
  if (rt == nullptr || dialog == nullptr) return host::RTERROR;
  return rt->newDialog(text(name), dclId, std::move(defaultAction), *dialog);
}

int ads_new_positioned_dialog(const char *name, int dclId, host::TileCallback defaultAction, int x, int y,
                              ads_hdlg *dialog) {
  host::DialogRuntime *rt = runtime();
  if (rt == nullptr || dialog == nullptr) return host::RTERROR;
  return rt->newPositionedDialog(text(name), dclId, std::move(defaultAction), x, y, *dialog);
}

int ads_done_positioned_dialog(ads_hdlg dialog, int status, int *x, int *y) {
  host::DialogRuntime *rt = runtime();
  // Checked before the runtime is called, so a null x or y leaves the dialog open instead of
  // closing it and losing its position.
  if (rt == nullptr || x == nullptr || y == nullptr) return host::RTERROR;
  return rt->donePositionedDialog(dialog, status, *x, *y);
}

int ads_start_dialog(ads_hdlg dialog, int *status) {
  host::DialogRuntime *rt = runtime();
  int ignored = 0;
  // The caller may pass a null status; the runtime needs something to write to, so the local takes
  // the value then.
  return rt != nullptr ? rt->startDialog(dialog, status != nullptr ? *status : ignored) : host::RTERROR;
}

int ads_done_dialog(ads_hdlg dialog, int status) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->doneDialog(dialog, status) : host::RTERROR;
}

int ads_term_dialog() {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->termDialog() : host::RTERROR;
}

int ads_set_tile(ads_hdlg dialog, const char *key, const char *value) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->setTile(dialog, text(key), text(value)) : host::RTERROR;
}

// Fetches the value into a string first and copies it only when it fits whole, so a failed call
// leaves the caller's buffer unchanged rather than cut short.
int ads_get_tile(ads_hdlg dialog, const char *key, char *value, std::size_t size) {
  host::DialogRuntime *rt = runtime();
  if (rt == nullptr || value == nullptr || size == 0) return host::RTERROR;
  std::string v;
  const int r = rt->getTile(dialog, text(key), v);
  if (r != host::RTNORM) return r;
  // An equal size is too small as well, because the terminator needs a byte: a value of 4
  // characters is refused with size 4 and fits with size 5.
  if (v.size() >= size) return host::RTERROR;
  std::memcpy(value, v.c_str(), v.size() + 1);
  return host::RTNORM;
}

int ads_action_tile(ads_hdlg dialog, const char *key, host::TileCallback action) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->actionTile(dialog, text(key), std::move(action)) : host::RTERROR;
}

int ads_mode_tile(ads_hdlg dialog, const char *key, int mode) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->modeTile(dialog, text(key), mode) : host::RTERROR;
}

int ads_client_data_tile(ads_hdlg dialog, const char *key, std::intptr_t data) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->clientDataTile(dialog, text(key), data) : host::RTERROR;
}

int ads_start_list(ads_hdlg dialog, const char *key, int operation, int index) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->startList(dialog, text(key), operation, index) : host::RTERROR;
}

// Takes no dialog or key: the item goes to the list that ads_start_list opened, so the order of
// these calls matters.
int ads_add_list(const char *item) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->addList(text(item)) : host::RTERROR;
}

int ads_end_list() {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->endList() : host::RTERROR;
}

int ads_start_image(ads_hdlg dialog, const char *key) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->startImage(dialog, text(key)) : host::RTERROR;
}

// As with lists, the target is the image tile named in ads_start_image; no key is passed here.
int ads_fill_image(int x, int y, int width, int height, int colour) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->fillImage(x, y, width, height, colour) : host::RTERROR;
}

int ads_vector_image(int x1, int y1, int x2, int y2, int colour) {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->vectorImage(x1, y1, x2, y2, colour) : host::RTERROR;
}

int ads_end_image() {
  host::DialogRuntime *rt = runtime();
  return rt != nullptr ? rt->endImage() : host::RTERROR;
}

int ads_dimensions_tile(ads_hdlg dialog, const char *key, int *width, int *height) {
  host::DialogRuntime *rt = runtime();
  if (rt == nullptr || width == nullptr || height == nullptr) return host::RTERROR;
  const int r = rt->dimxTile(dialog, text(key), *width);
  // Height is asked for only once width succeeded, so the first failure is the code returned; use
  // the two outputs only after RTNORM.
  return r == host::RTNORM ? rt->dimyTile(dialog, text(key), *height) : r;
}

int acedMessageBox(const char *message, const char *caption, int style) {
  host::Session *s = host::facadeSession();
  // The result is a button, not a status code, so a missing session reads as a cancelled box
  // rather than as RTERROR.
  if (s == nullptr) return host::IDCANCEL;
  return s->boxes().messageBox(text(message), text(caption), style);
}
