// What the library's four dialogs share: one dialog of the library's DCL
// file open for the length of a call, the texts by catalogue number with
// the library's own wording behind them, and the field readers.
#pragma once

#include <string>
#include <vector>

#include "dialogs/colorlib/colorlib.h"
#include "host/app/facadeui.h"

namespace colorlib {

// The library's messages, in the dialog catalogue.
inline constexpr int kTextColourCount = 250;
inline constexpr int kTextWholeCounts = 251;
inline constexpr int kTextDistances = 252;
inline constexpr int kTextFillAngle = 253;

// The caller's dialog text, or fallback when it has none.
std::string dialogText(const PromptLookups *lookups, int number, const char *fallback);

// A dialog of colorlib.dcl. The file is loaded on open and unloaded with the
// object, so nothing of one session is kept into the next.
class LibDialog {
public:
  LibDialog() = default;
  ~LibDialog();
  LibDialog(const LibDialog &) = delete;
  LibDialog &operator=(const LibDialog &) = delete;

  // false (errorCode set) when the file or the dialog cannot be opened.
  bool open(const char *name);
  // The status it closed with (0 cancelled), or -1 (errorCode set) when it
  // could not run.
  int run();
  void close(int status);

  std::string get(const char *key) const;
  void set(const char *key, const std::string &value);
  void setList(const char *key, const std::vector<std::string> &rows);
  void onTile(const char *key, host::TileCallback action);
  void enable(const char *key, bool on);
  // Shows a message in the error line; an empty one clears it.
  void message(const std::string &text) { set("error", text); }

  int errorCode() const { return error_; }

private:
  int dcl_ = -1;
  ads_hdlg dialog_ = 0;
  int error_ = 0;
};

// A whole number written in decimal, nothing else around it.
bool readInteger(const std::string &text, int &value);
// A finite number, nothing else around it.
bool readReal(const std::string &text, double &value);
// The shortest text that reads back as the same number.
std::string realText(double value);

} // namespace colorlib
