// The point-pair dialog's model: list lines, enable rules, button actions
// and the report text.
#include "dialogs/warp/warpmodel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace warpdlg {

namespace {

// Works on copies of the caller's points that the record owns. open() has to run first: it fills
// the record, the texts and the list lines, and text() indexes the texts without a check.
// Afterwards select() and press() change only the selection and the record's action, editRequested
// and index, so the lines and report() keep describing the same pairs. Once press() returns Ok,
// the driver reads the outcome from data().
constexpr std::int32_t kCopyGrow = 8;

// Three decimals with a '.', whatever the process's locale.
void appendNumber(std::string &out, double value) {
  // The largest double has 309 digits before the point; with sign, point and three decimals that
  // is 314 characters, so 400 hold any value.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  out.append(text, ec == std::errc() ? end : text);
}

// The first count points of from, in a list of the library's own; false
// when memory ran out.
bool copyPoints(const WarpPointArray *from, std::int32_t count, WarpPointArray &to) {
  // Rounds count up to a multiple of 8: 8 points get room for 8, 9 points get room for 16.
  const std::int32_t room = (count + kCopyGrow - 1) / kCopyGrow * kCopyGrow;
  to.grow = kCopyGrow;
  to.data = static_cast<WarpPoint2d *>(std::malloc(sizeof(WarpPoint2d) * room));
  // The lengths are still 0 here, and whatever the other list already got is freed by the record's
  // destructor.
  if (to.data == nullptr) return false;
  std::copy(from->data, from->data + count, to.data);
  to.physical = room;
  to.logical = count;
  return true;
}

// A null list, a list without data and a negative length all count as empty.
std::int32_t lengthOf(const WarpPointArray *list) {
  return list && list->data && list->logical > 0 ? list->logical : 0;
}

} // namespace

// Pairs with the malloc in copyPoints(); a list that was never copied is null, which free()
// accepts.
WarpDialogData::~WarpDialogData() {
  std::free(srcPoints.data);
  std::free(dstPoints.data);
}

bool WarpDialogModel::open(const WarpPointArray *sources, const WarpPointArray *targets, std::int16_t action,
                           std::int16_t editRequested, std::int32_t index, promptTextFunc lookup) {
  data_.action = action;
  data_.editRequested = editRequested;
  data_.index = index;
  // A target list shorter than the sources would be read past its end.
  const std::int32_t pairs = std::min(lengthOf(sources), lengthOf(targets));
  // Without pairs nothing is allocated, so an empty list cannot be mistaken for a failed
  // allocation.
  if (pairs > 0 && !(copyPoints(sources, pairs, data_.srcPoints) && copyPoints(targets, pairs, data_.dstPoints)))
    return false;
  data_.pairCount = pairs;

  for (int id = kFirstTextId; id <= kLastTextId; ++id) {
    const char *text = lookup ? lookup(id) : nullptr;
    // A missing text still takes its place, because text() finds id 5011 at position 10.
    texts_.emplace_back(text ? text : "");
  }
  for (std::int32_t i = 0; i < pairs; ++i) {
    const WarpPoint2d &s = data_.srcPoints.data[i], &d = data_.dstPoints.data[i];
    std::string line = std::to_string(i + 1);
    // The fifth number is the distance moved: from (0, 0) to (3, 4) the line ends in 5.000.
    for (double v : {s.x, s.y, d.x, d.y, std::hypot(d.x - s.x, d.y - s.y)}) {
      line += '\t';
      appendNumber(line, v);
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

bool WarpDialogModel::enabled(int control) const {
  switch (control) {
  case kDeletePair:
  case kModifyPoint:
  case kClearAll: return data_.pairCount > 0;
  case kWarpButton:
  case kCancelButton:
  case kPairList:
  case kAddPairs:
  case kGenerateGrid:
  case kSaveList: return true;
  default: return false;
  }
}

void WarpDialogModel::select(int line) { selected_ = line >= 0 && line < data_.pairCount ? line : -1; }

// Only marks the record; the pending flag keeps the end of press() from overwriting the action
// with the warp.
void WarpDialogModel::close(std::int16_t action) {
  data_.action = action;
  data_.editRequested = 1;
  actionPending_ = true;
}

WarpDialogModel::Closed WarpDialogModel::press(int control) {
  if (!enabled(control)) return Closed::No;
  switch (control) {
  case kCancelButton: return Closed::Cancel;
  case kAddPairs: close(WARPDLG_ADD_POINT_PAIRS); break;
  case kGenerateGrid: close(WARPDLG_GENERATE_GRID); break;
  case kClearAll: close(WARPDLG_CLEAR_ALL_POINTS); break;
  case kDeletePair:
  case kModifyPoint:
    close(control == kDeletePair ? WARPDLG_DELETE_POINT_PAIR : WARPDLG_MODIFY_POINT);
    // Stays -1 when no line is selected; the other buttons leave index as open() received it.
    data_.index = selected_;
    break;
  case kWarpButton: break;
  // The pair list and Save List are enabled but end here, with the record unchanged.
  default: return Closed::No;
  }
  // The OK path: an action button's press stands, otherwise it is the warp.
  if (actionPending_) {
    actionPending_ = false;
  } else {
    data_.action = WARPDLG_WARP;
    data_.editRequested = 0;
  }
  return Closed::Ok;
}

std::string WarpDialogModel::report() const {
  std::string out = "\t\tVYR Warp Report File\n"
                    "\t\tPoint pairs of the image warp, in drawing units.\n"
                    "\n\n\n"
                    "\tSource Point\t\t\tDestination Point\n"
                    "\t------------\t\t\t-----------------\n"
                    "Vector\tX\tY\t\t\tX\tY\n\n";
  for (std::int32_t i = 0; i < data_.pairCount; ++i) {
    const WarpPoint2d &s = data_.srcPoints.data[i], &d = data_.dstPoints.data[i];
    out += std::to_string(i + 1);
    out += '\t';
    appendNumber(out, s.x);
    out += '\t';
    appendNumber(out, s.y);
    out += "\t\t\t";
    appendNumber(out, d.x);
    out += '\t';
    appendNumber(out, d.y);
    out += '\n';
  }
  return out;
}

} // namespace warpdlg
