// What a dialog showed, kept as a plain model: tests assert on it and the
// window front end draws from it. The runtime fills it; nothing here prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ImageOp {
  enum class Kind { Fill, Vector };
  Kind kind = Kind::Fill;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // Fill: x, y, width, height; Vector: two ends
  int color = 0;
};

struct TileModel {
  std::string key; // "" for tiles without a key
  std::string type;
  std::string label;
  std::string value;
  bool enabled = true;
  std::vector<std::string> list; // list_box and popup_list rows
  std::vector<ImageOp> image;    // image and image_button drawing since the last clear
  int width = 0, height = 0;     // image size in pixels (dimx_tile, dimy_tile)
  std::intptr_t clientData = 0;
  bool hasAction = false;
};

// One thing that happened, in order: "set", "mode", "list", "image",
// "action" (a callback ran), "answer" (a scripted answer taken), "refused"
// (an answer the dialog could not carry out), "done".
struct DialogEvent {
  std::string kind;
  std::string key;
  std::string detail;
};

struct DialogModel {
  int id = 0;
  std::string name;
  std::string title;
  std::vector<TileModel> tiles; // layout order
  std::vector<DialogEvent> events;
  std::string focus;
  int x = -1, y = -1; // where it was opened; -1 centred
  bool started = false;
  bool finished = false;
  int status = 0; // what start_dialog answered

  TileModel* tile(const std::string& key);
  const TileModel* tile(const std::string& key) const;
};

} // namespace host
