// Running a dialog headless: each scripted answer does what the click or the
// edit it stands for would do (the tile's value changes within what the tile
// allows, then the same callback runs with the same reason), until a
// callback, or the answer itself, closes the dialog.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/core/result.h"
#include "host/ui/answerline.h"
#include "host/ui/dclbase.h"
#include "host/ui/dialogopen.h"
#include "host/ui/dialogs.h"
#include "host/ui/front.h"

namespace host {

namespace {

constexpr std::size_t kDefaultEditLimit = 132;

double numberAttribute(const DclTile& tile, const char* name, double fallback) {
  const DclValue* v = tile.attribute(name);
  return v && v->kind == DclValue::Kind::Number ? v->number : fallback;
}

bool flagAttribute(const DclTile& tile, const char* name) {
  const DclValue* v = tile.attribute(name);
  return v && v->kind == DclValue::Kind::Boolean && v->flag;
}

// A list value is its selected rows' indexes separated by spaces.
bool validListValue(const std::string& value, std::size_t rows, bool multiple) {
  auto words = splitAnswerWords(value);
  if (!words) return false;
  if (words->size() > 1 && !multiple) return false;
  for (const std::string& w : *words) {
    auto n = parseAnswerInteger(w);
    if (!n || *n < 0 || static_cast<std::size_t>(*n) >= rows) return false;
  }
  return true;
}

} // namespace

int DialogRuntime::startDialog(DialogId dialog, int& status) {
  status = DLGCANCEL;
  Open* open = find(dialog);
  if (!open) {
    // A dialog closed before it ran hands back the status it was closed with.
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if ((*it)->id == dialog && (*it)->finished && !(*it)->running) {
        status = (*it)->status;
        (*it)->model->status = status;
        (*it)->model->finished = true;
        open_.erase(it);
        return RTNORM;
      }
    }
    return fail("the dialog " + std::to_string(dialog) + " is not open");
  }
  if (open->running) return fail("the dialog \"" + open->model->name + "\" is already running");
  open->running = true;
  open->model->started = true;
  while (!open->finished) {
    DialogFront* front = answers_.dialogFront();
    std::optional<std::string> answer = front ? front->dialogAnswer(*open->model) : answers_.nextDialogAnswer();
    if (!answer) {
      open->model->events.push_back({"answer", "", "(none)"});
      doneDialog(dialog, DLGCANCEL);
      break;
    }
    open->model->events.push_back({"answer", "", *answer});
    if (!replay(*open, *answer)) {
      open->model->events.push_back({"refused", "", *answer + ": not an answer for a dialog"});
      doneDialog(dialog, DLGCANCEL);
    }
  }
  status = open->status;
  open->model->status = status;
  open->model->finished = true;
  if (DialogFront* front = answers_.dialogFront()) front->dialogClosed(*open->model);
  std::erase_if(open_, [open](const std::unique_ptr<Open>& o) { return o.get() == open; });
  return RTNORM;
}

// false when the answer is not a dialog answer at all; an answer the
// dialog refuses is recorded and counts as taken.
bool DialogRuntime::replay(Open& open, const std::string& answer) {
  auto words = splitAnswerWords(answer);
  if (!words || words->empty()) return false;
  const std::string& verb = (*words)[0];
  auto refuse = [&](const std::string& why) {
    error_ = why;
    open.model->events.push_back({"refused", words->size() > 1 ? (*words)[1] : "", answer + ": " + why});
    return true;
  };

  if (verb == "accept" || verb == "cancel") {
    if (words->size() != 1) return refuse("takes no value");
    bool ok = verb == "accept";
    int index = open.indexOf(verb);
    if (index < 0) {
      for (std::size_t i = 0; i < open.defs.size(); ++i)
        if (flagAttribute(*open.defs[i], ok ? "is_default" : "is_cancel")) {
          index = static_cast<int>(i);
          break;
        }
    }
    if (index < 0) {
      doneDialog(open.id, ok ? DLGOK : DLGCANCEL);
      return true;
    }
    // Escape cancels even when the cancel button is disabled.
    if (ok && !open.enabled(index)) return refuse("the OK button is disabled");
    click(open, open.model->tiles[index], CBR_SELECT);
    return true;
  }

  if (verb == "done") {
    std::optional<long> n = words->size() == 2 ? parseAnswerInteger((*words)[1]) : std::nullopt;
    if (!n || *n < -1000000 || *n > 1000000) return refuse("needs one whole status");
    doneDialog(open.id, static_cast<int>(*n));
    return true;
  }

  if (verb != "tile") return false;
  if (words->size() < 2 || words->size() > 4) return refuse("needs a key, a value and a reason at most");
  const std::string& key = (*words)[1];
  int index = open.indexOf(key);
  if (index < 0) return refuse("no such tile");
  if (!open.enabled(index)) return refuse("the tile is disabled");
  int reason = CBR_SELECT;
  if (words->size() == 4) {
    std::optional<long> r = parseAnswerInteger((*words)[3]);
    if (!r || *r < CBR_SELECT || *r > CBR_DOUBLE_CLICK) return refuse("the reason must be 1 to 4");
    reason = static_cast<int>(*r);
  }
  bool hasValue = words->size() >= 3;
  std::string value = hasValue ? (*words)[2] : std::string();

  TileModel& tile = open.model->tiles[index];
  const DclTile& def = *open.defs[index];
  const std::string& type = tile.type;
  if (type == "button" || type == "image_button") {
    // An image button's value is where it was clicked; a button has none.
  } else if (type == "toggle") {
    if (!hasValue) value = tile.value == "1" ? "0" : "1";
    if (value != "0" && value != "1") return refuse("a toggle takes 0 or 1");
    tile.value = value;
  } else if (type == "radio_button") {
    if (hasValue && value != "1") return refuse("a radio button can only be chosen (1)");
    value = "1";
    open.selectRadio(index);
  } else if (type == "edit_box") {
    if (!hasValue) return refuse("an edit box needs the text typed");
    double limit = numberAttribute(def, "edit_limit", kDefaultEditLimit);
    std::size_t max = limit >= 1 && limit < 4096 ? static_cast<std::size_t>(limit) : kDefaultEditLimit;
    if (value.size() > max) value.resize(max);
    tile.value = value;
  } else if (type == "list_box" || type == "popup_list") {
    if (!hasValue) return refuse("a list needs the row chosen");
    if (!validListValue(value, tile.list.size(), flagAttribute(def, "multiple_select")))
      return refuse("the list has no such row");
    tile.value = value;
  } else if (type == "slider") {
    if (!hasValue) return refuse("a slider needs its position");
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(v)) return refuse("a slider takes a number");
    double lo = numberAttribute(def, "min_value", 0), hi = numberAttribute(def, "max_value", 10000);
    if (lo > hi) std::swap(lo, hi);
    value = std::to_string(std::lround(std::clamp(v, lo, hi)));
    tile.value = value;
  } else {
    return refuse("a " + type + " cannot be clicked");
  }
  if (type == "button" || type == "image_button") tile.value = value;
  click(open, tile, reason);
  return true;
}

void DialogRuntime::click(Open& open, TileModel& tile, int reason) {
  int index = static_cast<int>(&tile - open.model->tiles.data());
  CallbackPacket packet{open.id, tile.key, tile.value, reason, tile.clientData};
  TileCallback action;
  auto it = open.actions.find(tile.key);
  if (it != open.actions.end() && it->second) {
    action = it->second;
  } else if (tile.type == "radio_button" && open.radioCluster(index) >= 0) {
    // A radio button without its own action runs its cluster's, which sees
    // the chosen button's key as its value.
    TileModel& cluster = open.model->tiles[open.radioCluster(index)];
    auto c = open.actions.find(cluster.key);
    if (c != open.actions.end() && c->second) {
      action = c->second;
      packet = {open.id, cluster.key, cluster.value, reason, cluster.clientData};
    }
  }
  if (!action) action = open.defaultAction;
  open.model->events.push_back({"action", packet.key, packet.value + " " + std::to_string(reason)});
  if (action) {
    // Run from the copy: the callback may rebind the tile's action meanwhile.
    action(packet);
    return;
  }
  const DclTile& def = *open.defs[index];
  if (tile.key == "accept" || flagAttribute(def, "is_default"))
    doneDialog(open.id, DLGOK);
  else if (tile.key == "cancel" || flagAttribute(def, "is_cancel"))
    doneDialog(open.id, DLGCANCEL);
}

} // namespace host
