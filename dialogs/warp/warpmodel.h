// The point-pair dialog as a model: what it shows (texts, one line per pair
// with its displacement), which buttons can be pressed, what each press
// hands back, and the report that Save List writes. No host calls: the
// scripted driver and a window both work it through press() and select().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/warp/warpdlg.h"

namespace warpdlg {

inline constexpr int kFirstTextId = 5001;
inline constexpr int kLastTextId = 5017;
inline constexpr int kCaptionText = 5001;
inline constexpr int kSaveListText = 5011;

// The dialog's controls by id.
enum Control : int {
  kWarpButton = 1,
  kCancelButton = 2,
  kPairList = 1000,
  kAddPairs = 1001,
  kGenerateGrid = 1003,
  kSaveList = 1004,
  kDeletePair = 1005,
  kModifyPoint = 1006,
  kClearAll = 1007,
};

// One dialog's exchange record with its own copies of the two lists.
struct WarpDialogData {
  std::int16_t action = 0;
  std::int16_t editRequested = 0;
  std::int32_t pairCount = 0;
  std::int32_t index = 0;
  WarpPointArray srcPoints, dstPoints;

  WarpDialogData() = default;
  WarpDialogData(const WarpDialogData &) = delete;
  WarpDialogData &operator=(const WarpDialogData &) = delete;
  ~WarpDialogData();
};

class WarpDialogModel {
public:
  enum class Closed { No, Ok, Cancel };

  // Copies the pairs (as many as both lists hold) and the exchange values,
  // and takes the texts. false when memory for the copies ran out.
  bool open(const WarpPointArray *sources, const WarpPointArray *targets, std::int16_t action,
            std::int16_t editRequested, std::int32_t index, promptTextFunc lookup);

  // Ids 5001-5017 in order; a null text shows as empty.
  const std::vector<std::string> &texts() const { return texts_; }
  const std::string &text(int id) const { return texts_[id - kFirstTextId]; }
  const std::vector<std::string> &lines() const { return lines_; }
  bool enabled(int control) const;
  // The list line selected, -1 for none (also for a line not in the list).
  void select(int line);
  int selected() const { return selected_; }

  // A button pressed. A disabled or unknown one, and Save List (which the
  // driver carries out with report()), leave the dialog open.
  Closed press(int control);
  const WarpDialogData &data() const { return data_; }

  // The text of the warp report file.
  std::string report() const;

private:
  void close(std::int16_t action);

  WarpDialogData data_;
  std::vector<std::string> texts_, lines_;
  int selected_ = -1;
  bool actionPending_ = false;
};

} // namespace warpdlg
