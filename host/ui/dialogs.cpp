// The dialog runtime: files, dialogs, tiles, lists and images. Running a
// dialog and replaying the script's answers is in dialogreplay.cpp.
#include "host/ui/dialogs.h"

#include <algorithm>
#include <cmath>

#include "host/core/result.h"
#include "host/ui/dclbase.h"
#include "host/ui/dialogopen.h"

namespace host {

namespace {

// Turns parsed DCL tile trees into flat tile models and carries out the calls that read or change
// them. Opening a dialog walks its definition into parallel arrays of models, definitions and
// parent indexes, so one index names the same tile in all three. Later calls find an open dialog
// by id and a tile by key, act on the model, and in many cases append an event to its record. List
// and image filling keep their current tile in members shared between calls, so a start call must
// precede the add, draw and end calls. Failures store a message and return RTERROR.
int cells(const DclTile& tile, const char* name, double fallback) {
  const DclValue* v = tile.attribute(name);
  double n = v && v->kind == DclValue::Kind::Number ? v->number : fallback;
  return static_cast<int>(std::clamp(n, 0.0, 1000.0) * 1000 + 0.5);
}

// Image tiles: size in pixels from the width and height in character cells;
// aspect_ratio (width / height) stands in for a missing height.
void imageSize(const DclTile& tile, TileModel& model) {
  // cells() gives thousandths of a cell, so fractions survive until this division: a width of 10.5
  // is 10500 * 8 / 1000 = 84 pixels.
  int w = cells(tile, "width", 10) * kDialogCellWidth / 1000;
  // Zero marks a missing height here and lets the ratio or the default below supply one.
  int h = cells(tile, "height", 0) * kDialogCellHeight / 1000;
  const DclValue* ratio = tile.attribute("aspect_ratio");
  // Width 80 with ratio 2 gives height 40. The cap, equal to 1000 cells of 16 pixels, keeps a tiny
  // ratio from producing a number too large for int.
  if (h == 0 && ratio && ratio->kind == DclValue::Kind::Number && ratio->number > 0)
    h = static_cast<int>(std::lround(std::min(w / ratio->number, 16000.0)));
  // Reached without a usable ratio, or when the division rounded to zero: four rows, 64 pixels.
  if (h == 0) h = 4 * kDialogCellHeight;
  model.width = w;
  model.height = h;
}

// A value of another kind counts as absent and yields the fallback.
bool isTrue(const DclTile& tile, const char* name, bool fallback) {
  const DclValue* v = tile.attribute(name);
  return v && v->kind == DclValue::Kind::Boolean ? v->flag : fallback;
}

// Empty text gives no rows, but empty lines inside the text are kept: "a\n\nb" gives "a", "" and
// "b", and a trailing newline adds a last empty row.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> rows;
  if (text.empty()) return rows;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// Any number without a case reads as "flip", so the mode must be checked first; modeTile does that
// before it calls this.
const char* modeName(int mode) {
  switch (mode) {
  case MODE_ENABLE: return "enable";
  case MODE_DISABLE: return "disable";
  case MODE_SETFOCUS: return "focus";
  case MODE_SETSEL: return "select";
  default: return "flip";
  }
}

} // namespace

// Tiles without a key cannot be found this way. If a key occurs twice, the first tile in layout
// order wins.
int DialogRuntime::Open::indexOf(const std::string& key) const {
  if (key.empty()) return -1;
  for (std::size_t i = 0; i < model->tiles.size(); ++i)
    if (model->tiles[i].key == key) return static_cast<int>(i);
  return -1;
}

// A tile is usable only if it and every container above it are enabled. The walk ends at the root,
// whose parent is -1.
bool DialogRuntime::Open::enabled(int index) const {
  for (int i = index; i >= 0; i = parent[i])
    if (!model->tiles[i].enabled) return false;
  return true;
}

// Looks at the direct parent only: a button inside a further container within the cluster is not
// counted as the cluster's. Returns -1 when there is no cluster.
int DialogRuntime::Open::radioCluster(int index) const {
  int p = parent[index];
  return p >= 0 && isDclRadioCluster(model->tiles[p].type) ? p : -1;
}

// The loop clears the chosen button along with its siblings, so its own "1" must be set
// afterwards. The cluster's value becomes the chosen button's key, which is what getTile returns
// for the cluster. Outside a cluster only the button itself changes.
void DialogRuntime::Open::selectRadio(int index) {
  int cluster = radioCluster(index);
  if (cluster >= 0) {
    for (std::size_t i = 0; i < model->tiles.size(); ++i)
      if (parent[i] == cluster && model->tiles[i].type == "radio_button") model->tiles[i].value = "0";
    model->tiles[cluster].value = model->tiles[index].key;
  }
  model->tiles[index].value = "1";
}

DialogRuntime::DialogRuntime(AnswerSource& answers) : answers_(answers) {}
DialogRuntime::~DialogRuntime() = default;

// Returns RTERROR so that callers can record the reason and leave in one statement.
int DialogRuntime::fail(std::string message) {
  error_ = std::move(message);
  return RTERROR;
}

// dclId is -1 after a failure. Ids come from a counter that moves on only after a successful load,
// so an unloaded id is not handed out again.
int DialogRuntime::loadDialog(const std::string& path, int& dclId) {
  dclId = -1;
  DclError error;
  std::optional<DclFile> file = readDclFile(path, error);
  if (!file) return fail(error.text());
  dclId = nextFile_++;
  files_.emplace(dclId, std::move(*file));
  return RTNORM;
}

// Shares the counter and the map with loadDialog, so ids of files and of texts cannot collide.
int DialogRuntime::loadDialogText(std::string_view text, const std::string& name, int& dclId) {
  dclId = -1;
  DclError error;
  std::optional<DclFile> file = parseDcl(text, name, error);
  if (!file) return fail(error.text());
  dclId = nextFile_++;
  files_.emplace(dclId, std::move(*file));
  return RTNORM;
}

// Dialogs already open are unaffected, because each holds its own copy of the definition.
int DialogRuntime::unloadDialog(int dclId) {
  if (files_.erase(dclId) == 0) return fail("no dialog file " + std::to_string(dclId) + " is loaded");
  return RTNORM;
}

// The pointer leads into the map and stays valid until this id is unloaded; loading other files
// does not move it.
const DclFile* DialogRuntime::file(int dclId) const {
  auto it = files_.find(dclId);
  return it == files_.end() ? nullptr : &it->second;
}

int DialogRuntime::newDialog(const std::string& name, int dclId, TileCallback defaultAction,
                             DialogId& dialog) {
  return newPositionedDialog(name, dclId, std::move(defaultAction), -1, -1, dialog);
}

// Both lookups come before anything is stored, so a failure leaves no record and dialog at 0.
int DialogRuntime::newPositionedDialog(const std::string& name, int dclId, TileCallback defaultAction,
                                       int x, int y, DialogId& dialog) {
  dialog = 0;
  const DclFile* f = file(dclId);
  if (!f) return fail("no dialog file " + std::to_string(dclId) + " is loaded");
  const DclDialog* def = f->dialog(name);
  if (!def) return fail("the dialog \"" + name + "\" is not in " + f->path);

  auto open = std::make_unique<Open>();
  auto model = std::make_unique<DialogModel>();
  // The copy lives as long as the open dialog. The defs pointers gathered below lead into it, so
  // it must not be replaced or changed in shape afterwards.
  open->root = def->tile;
  open->defaultAction = std::move(defaultAction);
  // The id is the record's position plus one; dialog() turns it back with id - 1, so entries of
  // shown_ must not be removed or reordered.
  model->id = static_cast<int>(shown_.size()) + 1;
  model->name = name;
  model->title = def->tile.text("label");
  model->x = x;
  model->y = y;

  // Layout order, parents before children, with each tile's parent index.
  std::vector<std::pair<const DclTile*, int>> stack{{&open->root, -1}};
  while (!stack.empty()) {
    auto [tile, parent] = stack.back();
    stack.pop_back();
    // Taken before the push, this is the position the tile is about to get, and its children
    // receive it as their parent.
    int index = static_cast<int>(model->tiles.size());
    TileModel t;
    t.key = tile->key();
    t.type = tile->type;
    t.label = tile->text("label");
    t.value = tile->text("value");
    t.enabled = isTrue(*tile, "is_enabled", true);
    if (t.type == "toggle" && t.value.empty()) t.value = "0";
    // An unset slider starts at its lower limit, so min_value 5 gives "5", and "0" is used only
    // when no limit is written.
    if (t.type == "slider" && t.value.empty()) t.value = tile->attribute("min_value") ? tile->text("min_value") : "0";
    if (t.type == "list_box" || t.type == "popup_list") t.list = splitLines(tile->text("list"));
    if (t.type == "image" || t.type == "image_button") imageSize(*tile, t);
    // This push and the two after it must stay together: setTile and getAttrString use an index
    // from one array in the others.
    model->tiles.push_back(std::move(t));
    open->defs.push_back(tile);
    open->parent.push_back(parent);
    // The stack reverses order, so children go on last to first. With children A and B, B is
    // pushed, then A; A and all its descendants are laid out before B.
    for (auto it = tile->children.rbegin(); it != tile->children.rend(); ++it) stack.push_back({&*it, index});
  }
  // selectRadio reads this pointer, so it is set before the loop below. Moving the owning pointer
  // into shown_ later does not move the model itself. If several buttons of a cluster start as
  // "1", the last in layout order wins.
  open->model = model.get();
  // A radio button given value "1" in the file is its cluster's choice.
  for (std::size_t i = 0; i < model->tiles.size(); ++i)
    if (model->tiles[i].type == "radio_button" && model->tiles[i].value == "1")
      open->selectRadio(static_cast<int>(i));

  open->id = model->id;
  dialog = model->id;
  shown_.push_back(std::move(model));
  open_.push_back(std::move(open));
  return RTNORM;
}

// A finished dialog counts as not open, even while its entry is still in open_.
DialogRuntime::Open* DialogRuntime::find(DialogId id) {
  for (auto& o : open_)
    if (o->id == id && !o->finished) return o.get();
  return nullptr;
}

// Closed dialogs are found too, since their models stay in shown_.
const DialogModel* DialogRuntime::dialog(DialogId id) const {
  if (id < 1 || static_cast<std::size_t>(id) > shown_.size()) return nullptr;
  return shown_[id - 1].get();
}

// Returns a pointer into the model, or null with the reason already stored, so callers just return
// RTERROR. out is written only on success.
TileModel* DialogRuntime::tileOf(DialogId dialog, const std::string& key, Open** out) {
  Open* open = find(dialog);
  if (!open) {
    fail("the dialog " + std::to_string(dialog) + " is not open");
    return nullptr;
  }
  int index = open->indexOf(key);
  if (index < 0) {
    fail("the dialog \"" + open->model->name + "\" has no tile \"" + key + "\"");
    return nullptr;
  }
  if (out) *out = open;
  return &open->model->tiles[index];
}

// Only marks the dialog and records the close; the entry is not removed here. A second call fails,
// because find() no longer returns the dialog.
int DialogRuntime::doneDialog(DialogId dialog, int status) {
  Open* open = find(dialog);
  if (!open) return fail("the dialog " + std::to_string(dialog) + " is not open");
  open->finished = true;
  open->status = status;
  open->model->events.push_back({"done", "", std::to_string(status)});
  return RTNORM;
}

// The position is handed out before closing. If the dialog is not open, x and y are left
// untouched.
int DialogRuntime::donePositionedDialog(DialogId dialog, int status, int& x, int& y) {
  Open* open = find(dialog);
  if (!open) return fail("the dialog " + std::to_string(dialog) + " is not open");
  x = open->model->x;
  y = open->model->y;
  return doneDialog(dialog, status);
}

int DialogRuntime::termDialog() {
  for (auto& o : open_) {
    // A dialog that has already finished keeps its own status and gets no second "done" event.
    if (o->finished) continue;
    o->finished = true;
    o->status = DLGALLDONE;
    o->model->events.push_back({"done", "", std::to_string(DLGALLDONE)});
  }
  // Dialogs not running are dropped now; each running one is dropped when
  // its start_dialog returns.
  std::erase_if(open_, [](const std::unique_ptr<Open>& o) { return !o->running; });
  return RTNORM;
}

// Setting cluster "size" to "big" has the same effect as setting button "big" to "1": its siblings
// go to "0", and the cluster's value becomes "big".
int DialogRuntime::setTile(DialogId dialog, const std::string& key, const std::string& value) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  // The tiles are contiguous, so the pointer's offset is the index shared with parent and defs.
  int index = static_cast<int>(tile - open->model->tiles.data());
  if (tile->type == "radio_button" && value == "1") {
    open->selectRadio(index);
  } else if (isDclRadioCluster(tile->type)) {
    // The key is looked up in the whole dialog, so the parent test is needed to reject a tile that
    // lies outside this cluster.
    int button = open->indexOf(value);
    if (button < 0 || open->parent[button] != index)
      return fail("\"" + value + "\" is not a button of the radio cluster \"" + key + "\"");
    open->selectRadio(button);
  } else {
    tile->value = value;
  }
  // Reached only after the change was made; a refused value leaves no event.
  open->model->events.push_back({"set", key, value});
  return RTNORM;
}

int DialogRuntime::getTile(DialogId dialog, const std::string& key, std::string& value) {
  TileModel* tile = tileOf(dialog, key);
  if (!tile) return RTERROR;
  value = tile->value;
  return RTNORM;
}

// Reads the definition, not the model: after setTile the "value" attribute still gives what the
// DCL said.
int DialogRuntime::getAttrString(DialogId dialog, const std::string& key, const std::string& attribute,
                                 std::string& value) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  const DclValue* v = open->defs[tile - open->model->tiles.data()]->attribute(attribute);
  if (!v) return fail("the tile \"" + key + "\" has no attribute " + attribute);
  // Booleans are spelled out from their flag; other kinds give their text.
  value = v->kind == DclValue::Kind::Boolean ? (v->flag ? "true" : "false") : v->text;
  return RTNORM;
}

int DialogRuntime::modeTile(DialogId dialog, const std::string& key, int mode) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  switch (mode) {
  // This is the tile's own flag; a disabled container above it still makes Open::enabled false.
  case MODE_ENABLE: tile->enabled = true; break;
  case MODE_DISABLE: tile->enabled = false; break;
  case MODE_SETFOCUS: open->model->focus = key; break;
  // Selecting text and flipping the highlight change nothing in the model; they are only recorded
  // as events.
  case MODE_SETSEL:
  case MODE_FLIP: break;
  default: return fail("unknown tile mode " + std::to_string(mode));
  }
  open->model->events.push_back({"mode", key, modeName(mode)});
  return RTNORM;
}

// A later call replaces the earlier action, and an empty callback clears hasAction.
int DialogRuntime::actionTile(DialogId dialog, const std::string& key, TileCallback action) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  // Must be read before the move below, which leaves action in an unspecified state.
  tile->hasAction = static_cast<bool>(action);
  open->actions[key] = std::move(action);
  return RTNORM;
}

int DialogRuntime::clientDataTile(DialogId dialog, const std::string& key, std::intptr_t data) {
  TileModel* tile = tileOf(dialog, key);
  if (!tile) return RTERROR;
  tile->clientData = data;
  return RTNORM;
}

// The type, operation and row checks come before the list is touched, so a refused call keeps its
// rows and any list already being filled.
int DialogRuntime::startList(DialogId dialog, const std::string& key, int operation, int index) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  if (tile->type != "list_box" && tile->type != "popup_list")
    return fail("the tile \"" + key + "\" is not a list");
  if (operation != LIST_CHANGE && operation != LIST_APPEND && operation != LIST_NEW)
    return fail("unknown list operation " + std::to_string(operation));
  if (operation == LIST_CHANGE && (index < 0 || static_cast<std::size_t>(index) >= tile->list.size()))
    return fail("the list \"" + key + "\" has no row " + std::to_string(index));
  if (operation == LIST_NEW) tile->list.clear();
  // These point into the model owned by shown_, so closing the dialog between calls does not leave
  // them dangling.
  listTile_ = tile;
  listDialog_ = open->model;
  listOperation_ = operation;
  listIndex_ = index;
  // Indexed by the LIST_ constants 1 to 3; the empty entry fills slot 0.
  static const char* const names[] = {"", "change", "append", "new"};
  listDialog_->events.push_back({"list", key, std::string(names[operation]) + " " + std::to_string(index)});
  return RTNORM;
}

// Changing overwrites consecutive rows: with rows a, b, c and a start at 1, adding X and Y gives
// a, X, Y, and a third call fails. The other two operations append, as startList has already
// emptied a new list.
int DialogRuntime::addList(const std::string& item) {
  if (!listTile_) return fail("add_list without start_list");
  if (listOperation_ == LIST_CHANGE) {
    // startList checked only the first row; the index advances with each call, so it is tested
    // again here.
    if (static_cast<std::size_t>(listIndex_) >= listTile_->list.size())
      return fail("the list \"" + listTile_->key + "\" has no row " + std::to_string(listIndex_));
    listTile_->list[listIndex_++] = item;
  } else {
    listTile_->list.push_back(item);
  }
  listDialog_->events.push_back({"list", listTile_->key, "add " + item});
  return RTNORM;
}

int DialogRuntime::endList() {
  if (!listTile_) return fail("end_list without start_list");
  // Recorded first, because the event needs both pointers that are cleared next.
  listDialog_->events.push_back({"list", listTile_->key, "end"});
  listTile_ = nullptr;
  listDialog_ = nullptr;
  return RTNORM;
}

// Earlier drawing is kept, so a new start adds to the picture until a full fill clears it.
int DialogRuntime::startImage(DialogId dialog, const std::string& key) {
  Open* open = nullptr;
  TileModel* tile = tileOf(dialog, key, &open);
  if (!tile) return RTERROR;
  if (tile->type != "image" && tile->type != "image_button")
    return fail("the tile \"" + key + "\" is not an image");
  imageTile_ = tile;
  imageDialog_ = open->model;
  return RTNORM;
}

// On an 80 by 64 tile, a fill from 0, 0 of 80 by 64 drops the earlier operations, while one 79
// wide keeps them.
int DialogRuntime::fillImage(int x, int y, int width, int height, int color) {
  if (!imageTile_) return fail("fill_image without start_image");
  // A fill over the whole tile hides everything drawn before it.
  if (x <= 0 && y <= 0 && static_cast<long>(x) + width >= imageTile_->width &&
      static_cast<long>(y) + height >= imageTile_->height)
    imageTile_->image.clear();
  imageTile_->image.push_back({ImageOp::Kind::Fill, x, y, width, height, color});
  // The event record keeps every fill and vector, even those dropped from the tile's own list.
  imageDialog_->events.push_back({"image", imageTile_->key,
                                  "fill " + std::to_string(x) + " " + std::to_string(y) + " " +
                                      std::to_string(width) + " " + std::to_string(height) + " " +
                                      std::to_string(color)});
  return RTNORM;
}

int DialogRuntime::vectorImage(int x1, int y1, int x2, int y2, int color) {
  if (!imageTile_) return fail("vector_image without start_image");
  // The end point sits where a fill keeps its width and height, so a reader must check the kind
  // first.
  imageTile_->image.push_back({ImageOp::Kind::Vector, x1, y1, x2, y2, color});
  imageDialog_->events.push_back({"image", imageTile_->key,
                                  "vector " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                                      std::to_string(x2) + " " + std::to_string(y2) + " " +
                                      std::to_string(color)});
  return RTNORM;
}

int DialogRuntime::endImage() {
  if (!imageTile_) return fail("end_image without start_image");
  imageTile_ = nullptr;
  imageDialog_ = nullptr;
  return RTNORM;
}

// Sizes are computed on opening for image and image_button tiles only; other types report the
// model's initial width.
int DialogRuntime::dimxTile(DialogId dialog, const std::string& key, int& width) {
  TileModel* tile = tileOf(dialog, key);
  if (!tile) return RTERROR;
  width = tile->width;
  return RTNORM;
}

int DialogRuntime::dimyTile(DialogId dialog, const std::string& key, int& height) {
  TileModel* tile = tileOf(dialog, key);
  if (!tile) return RTERROR;
  height = tile->height;
  return RTNORM;
}

} // namespace host
