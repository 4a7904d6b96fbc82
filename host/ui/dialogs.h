// The dialog runtime: DCL files loaded, dialogs opened from them, tiles set,
// read and bound to callbacks, lists and image tiles filled, and a dialog run.
// Headless, running a dialog replays the script's dialog answers, each one
// doing what a click or an edit would (the same callbacks, the same reasons):
//
//   !tile KEY [VALUE [REASON]]  the tile takes VALUE (one word, or "quoted" with
//                               \" and \\ inside) and its action runs with REASON
//                               (1 selected, the default; 2 edit lost focus,
//                               3 slider dragged, 4 double-clicked). A button
//                               needs no value; a toggle takes 0 or 1, a list
//                               its row index(es), a slider is held to its
//                               limits, an edit box to its edit_limit.
//   !accept                     the OK tile ("accept") is clicked
//   !cancel                     the cancel tile ("cancel") is clicked
//   !done N                     the dialog closes with status N
//
// An answer the dialog cannot carry out (unknown key, disabled tile, a value
// the tile cannot take) is refused: recorded, and the next answer is taken.
// A dialog whose script has no dialog answer left, or whose next answer is
// of another kind (!msgbox, !file), is cancelled (status 0). A tile with no
// action of its own runs the dialog's default action; without one, "accept"
// closes with 1 and "cancel" with 0. The DCL's own action expressions are
// never run. A callback may open and run another dialog: it takes the next
// answers. Every call answers RTNORM or RTERROR (the reason in lastError())
// and everything shown is recorded in a DialogModel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/script/answers.h"
#include "host/ui/dcl.h"
#include "host/ui/dialogmodel.h"

namespace host {

// mode_tile modes.
inline constexpr int MODE_ENABLE = 0;
inline constexpr int MODE_DISABLE = 1;
inline constexpr int MODE_SETFOCUS = 2;
inline constexpr int MODE_SETSEL = 3; // select an edit box's text
inline constexpr int MODE_FLIP = 4;   // flip an image tile's highlight

// Callback reasons.
inline constexpr int CBR_SELECT = 1;
inline constexpr int CBR_LOST_FOCUS = 2;
inline constexpr int CBR_DRAG = 3;
inline constexpr int CBR_DOUBLE_CLICK = 4;

// start_list operations.
inline constexpr int LIST_CHANGE = 1; // replace the row at the index
inline constexpr int LIST_APPEND = 2;
inline constexpr int LIST_NEW = 3;

// Dialog statuses.
inline constexpr int DLGCANCEL = 0;
inline constexpr int DLGOK = 1;
inline constexpr int DLGALLDONE = -1; // term_dialog closed it

// Image tiles are sized in character cells of this many pixels.
inline constexpr int kDialogCellWidth = 8;
inline constexpr int kDialogCellHeight = 16;

using DialogId = int; // 0 is no dialog

struct CallbackPacket {
  DialogId dialog = 0;
  std::string key;
  std::string value;
  int reason = CBR_SELECT;
  std::intptr_t clientData = 0;
};

using TileCallback = std::function<void(const CallbackPacket&)>;

class DialogRuntime {
public:
  explicit DialogRuntime(AnswerSource& answers);
  ~DialogRuntime();
  DialogRuntime(const DialogRuntime&) = delete;
  DialogRuntime& operator=(const DialogRuntime&) = delete;

  // path is already resolved by the caller's support-path search.
  int loadDialog(const std::string& path, int& dclId);
  int loadDialogText(std::string_view text, const std::string& name, int& dclId);
  int unloadDialog(int dclId);

  // An unknown name (or file id) fails and shows nothing.
  int newDialog(const std::string& name, int dclId, TileCallback defaultAction, DialogId& dialog);
  // (-1, -1) centres the dialog; done_positioned_dialog hands back where it was.
  int newPositionedDialog(const std::string& name, int dclId, TileCallback defaultAction, int x,
                          int y, DialogId& dialog);
  int startDialog(DialogId dialog, int& status);
  int doneDialog(DialogId dialog, int status);
  int donePositionedDialog(DialogId dialog, int status, int& x, int& y);
  int termDialog(); // closes every open dialog with DLGALLDONE

  int setTile(DialogId dialog, const std::string& key, const std::string& value);
  int getTile(DialogId dialog, const std::string& key, std::string& value);
  int getAttrString(DialogId dialog, const std::string& key, const std::string& attribute,
                    std::string& value);
  int modeTile(DialogId dialog, const std::string& key, int mode);
  int actionTile(DialogId dialog, const std::string& key, TileCallback action);
  int clientDataTile(DialogId dialog, const std::string& key, std::intptr_t data);

  int startList(DialogId dialog, const std::string& key, int operation = LIST_NEW, int index = 0);
  int addList(const std::string& item);
  int endList();

  int startImage(DialogId dialog, const std::string& key);
  int fillImage(int x, int y, int width, int height, int color);
  int vectorImage(int x1, int y1, int x2, int y2, int color);
  int endImage();
  int dimxTile(DialogId dialog, const std::string& key, int& width);
  int dimyTile(DialogId dialog, const std::string& key, int& height);

  const std::string& lastError() const { return error_; }
  // Every dialog opened so far, in order (closed ones included).
  const std::vector<std::unique_ptr<DialogModel>>& dialogs() const { return shown_; }
  const DialogModel* dialog(DialogId id) const;
  const DclFile* file(int dclId) const;

private:
  struct Open;
  int fail(std::string message);
  Open* find(DialogId id);
  TileModel* tileOf(DialogId dialog, const std::string& key, Open** open = nullptr);
  void click(Open& open, TileModel& tile, int reason);
  bool replay(Open& open, const std::string& answer);

  AnswerSource& answers_;
  std::string error_;
  std::map<int, DclFile> files_;
  int nextFile_ = 1;
  std::vector<std::unique_ptr<DialogModel>> shown_;
  std::vector<std::unique_ptr<Open>> open_;
  // The list or image being filled between start_ and end_ calls.
  TileModel* listTile_ = nullptr;
  DialogModel* listDialog_ = nullptr;
  int listOperation_ = 0;
  int listIndex_ = 0;
  TileModel* imageTile_ = nullptr;
  DialogModel* imageDialog_ = nullptr;
};

} // namespace host
