// One dialog of the library's DCL file, texts with fallbacks, field readers.
#include "dialogs/colorlib/libdialog.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/core/result.h"

namespace colorlib {

namespace {

constexpr const char *kDialogFile = "colorlib.dcl";
constexpr std::size_t kTileValueSize = 512;

} // namespace

// An empty catalogue text counts as absent, just like a null one. The fallback must not be null,
// since a std::string is built from it.
std::string dialogText(const PromptLookups *lookups, int number, const char *fallback) {
  const char *text = lookups && lookups->dialogText ? lookups->dialogText(number) : nullptr;
  return text && *text ? text : fallback;
}

// The dialog goes before the file it was loaded from. The values 0 and -1 mark a handle with
// nothing to release.
LibDialog::~LibDialog() {
  if (dialog_ != 0) {
    // Opened but never run: closing it and starting it lets the runtime
    // drop it.
    int status = 0;
    ads_done_dialog(dialog_, 0);
    ads_start_dialog(dialog_, &status);
  }
  if (dcl_ >= 0) ads_unload_dialog(dcl_);
}

// If the second step fails, the file stays loaded and the destructor unloads it.
bool LibDialog::open(const char *name) {
  if (ads_load_dialog(kDialogFile, &dcl_) != host::RTNORM) {
    dcl_ = -1;
    error_ = ENOENT;
    return false;
  }
  if (ads_new_dialog(name, dcl_, nullptr, &dialog_) != host::RTNORM) {
    dialog_ = 0;
    error_ = EINVAL;
    return false;
  }
  return true;
}

// On success the handle is given up, so tiles must be read inside the tile actions, not after this
// returns. On failure it is kept and the destructor closes the dialog.
int LibDialog::run() {
  int status = 0;
  if (ads_start_dialog(dialog_, &status) != host::RTNORM) {
    error_ = EIO;
    return -1;
  }
  dialog_ = 0; // closed by now
  return status;
}

void LibDialog::close(int status) { ads_done_dialog(dialog_, status); }

// A tile that can't be read gives an empty string, which both number readers below refuse.
std::string LibDialog::get(const char *key) const {
  char value[kTileValueSize];
  return ads_get_tile(dialog_, key, value, sizeof value) == host::RTNORM ? value : "";
}

void LibDialog::set(const char *key, const std::string &value) { ads_set_tile(dialog_, key, value.c_str()); }

void LibDialog::setList(const char *key, const std::vector<std::string> &rows) {
  if (ads_start_list(dialog_, key, host::LIST_NEW, 0) != host::RTNORM) return;
  // Rows are added without naming a dialog or key: they go to the list started last, so nothing
  // else may start a list before the end call.
  for (const std::string &row : rows) ads_add_list(row.c_str());
  ads_end_list();
}

void LibDialog::onTile(const char *key, host::TileCallback action) { ads_action_tile(dialog_, key, std::move(action)); }

void LibDialog::enable(const char *key, bool on) { ads_mode_tile(dialog_, key, on ? host::MODE_ENABLE : host::MODE_DISABLE); }

// from_chars takes no leading plus, so one is skipped: "+5" gives 5. Text left over, as in "5x",
// is refused, and value changes only on success.
bool readInteger(const std::string &text, int &value) {
  const char *first = text.data();
  const char *last = first + text.size();
  if (first != last && *first == '+') ++first;
  int v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || first == last) return false;
  value = v;
  return true;
}

bool readReal(const std::string &text, double &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  // strtod sets errno on a range error but never clears it, so an older ERANGE would refuse a good
  // number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Gives the shortest text that reads back as the same double, so 360.0 shows as "360" and 0.1 as
// "0.1".
std::string realText(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "0";
}

} // namespace colorlib
