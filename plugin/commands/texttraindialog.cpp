// The training dialogs over the DCL runtime: "textTrain" with its two
// filters, and the two list editors it opens. List edits take effect at once,
// whatever the main dialog's answer.
#include "plugin/commands/texttraindialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/app/facade.h"
#include "host/app/facadeui.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "textrec/utf8text.h"

// Runs the modal training dialog and its two list editors over one shared state that outlives each
// call. The main function opens the dialog, wires the tiles, shows the stored lists and flags, and
// waits for the user. Its edit buttons start a nested editor on the same lists, then refill the
// main dialog's view. Only an accepted main dialog hands out results, and these point into the
// shared state, so the next call or edit changes them. The -1 pairs are the starting places, which
// DCL takes as centred.
TextTrainState textTrainState = {{{}, 0}, {{}, 0}, 0, 0, {}, {}, {-1, -1, -1}, {-1, -1, -1}};

namespace {

constexpr int kCannotOpen = 1;
// Counted in characters, not bytes, so the cut never splits a UTF-8 sequence.
constexpr std::size_t kEntryChars = 8;
constexpr std::size_t kFieldRoom = 32 * 4 + 1; // 32 characters of UTF-8
// Indexes the x and y arrays of the state, which start with three places each.
enum Position { MainDialog = 0, CharsDialog = 1, OrientDialog = 2 };

// The tiles of one list editor.
struct ListKeys {
  const char *dialog;
  const char *failName; // as the open failure names it
  const char *edit, *add, *list, *remove, *removeAll;
  Position position;
  // True makes add() store the entry as a number with two decimals.
  bool degrees;
};
constexpr ListKeys kCharKeys = {"TextTrainChars", "textTrainChar",    "editSearchChar",      "buttonAddChar",
                                "listChars",      "buttonDeleteChar", "buttonDeleteAllChar", CharsDialog,
                                false};
constexpr ListKeys kOrientKeys = {"TextTrainOrient",    "textTrainOrient",       "editSearchOrient",
                                  "buttonAddOrient",    "listOrient",            "buttonDeleteOrient",
                                  "buttonDeleteAllOrient", OrientDialog, true};

// Opens a dialog where it was last accepted, its OK remembering the place.
bool openAt(const char *name, const char *failName, int dclId, Position at, host::DialogId &dialog) {
  if (ads_new_positioned_dialog(name, dclId, nullptr, textTrainState.x[at], textTrainState.y[at], &dialog) !=
      host::RTNORM) {
    acdbFail((std::string(DlgPromptText(kCannotOpen)) + "\"" + failName + "\"\n").c_str());
    return false;
  }
  // The callback runs after this function has returned, so it holds the index by value. Status 1
  // is what the main dialog later tests for.
  ads_action_tile(dialog, "accept", [at](const host::CallbackPacket &p) {
    ads_done_positioned_dialog(p.dialog, 1, &textTrainState.x[at], &textTrainState.y[at]);
  });
  return true;
}

template <int Slots> void fill(host::DialogId dialog, const char *key, const TextTrainList<Slots> &l) {
  ads_start_list(dialog, key, host::LIST_NEW, 0);
  // Stops at the first empty entry as well as at the count, so entries must stay packed from the
  // front.
  for (int i = 0; i < l.count && l.entries[i][0] != '\0'; ++i)
    if (ads_add_list(l.entries[i]) != host::RTNORM) break;
  ads_end_list();
}

// Brings the editor in line with the list after a change: the remove buttons work only while there
// is an entry, and the focus returns to the field for the next one.
template <int Slots> void afterEdit(host::DialogId dialog, const ListKeys &k, const TextTrainList<Slots> &l) {
  const int mode = l.count < 1 ? host::MODE_DISABLE : host::MODE_ENABLE;
  ads_mode_tile(dialog, k.remove, mode);
  ads_mode_tile(dialog, k.removeAll, mode);
  fill(dialog, k.list, l);
  ads_mode_tile(dialog, k.edit, host::MODE_SETFOCUS);
}

// The entry field's text into the list, cut to its first characters; a full
// list or a text already listed is refused without a word.
template <int Slots> void add(host::DialogId dialog, const ListKeys &k, TextTrainList<Slots> &l) {
  char field[kFieldRoom] = {};
  if (ads_get_tile(dialog, k.edit, field, sizeof field) != host::RTNORM || field[0] == '\0') return;
  // Formatting first makes equal angles compare equal: "45" and "45.0" both become "45.00", so the
  // second is refused as listed. Text that is no number becomes "0.00".
  std::string text = k.degrees ? FormatText("%3.2f", std::atof(field)) : std::string(field);
  ads_set_tile(dialog, k.edit, "");
  text.resize(utf8Prefix(text.c_str(), kEntryChars));
  bool listed = false;
  for (int i = 0; i < l.count; ++i) listed = listed || text == l.entries[i];
  // At most Slots - 1 entries are taken, so the last slot stays empty. The size test leaves room
  // for the terminating null copied with the text.
  if (l.count < Slots - 1 && !listed && text.size() < kTrainEntryRoom) {
    std::memcpy(l.entries[l.count], text.c_str(), text.size() + 1);
    ++l.count;
  }
  afterEdit(dialog, k, l);
}

template <int Slots> void remove(host::DialogId dialog, const ListKeys &k, TextTrainList<Slots> &l) {
  char value[32] = {};
  if (ads_get_tile(dialog, k.list, value, sizeof value) != host::RTNORM || value[0] == '\0') return;
  // The list's value may name a row the list no longer has.
  char *end = nullptr;
  const long index = std::strtol(value, &end, 10);
  // With three entries the rows are 0 to 2, so "3" is refused, as is a value with anything after
  // the number, such as "0 2".
  if (*end != '\0' || index < 0 || index >= l.count) return;
  ads_set_tile(dialog, k.edit, "");
  // Closes the gap by moving later entries down one slot; the slot freed at the end is then
  // cleared.
  for (int i = static_cast<int>(index); i + 1 < l.count; ++i) std::memcpy(l.entries[i], l.entries[i + 1], kTrainEntryRoom);
  --l.count;
  std::memset(l.entries[l.count], 0, kTrainEntryRoom);
  afterEdit(dialog, k, l);
}

template <int Slots> void removeAll(host::DialogId dialog, const ListKeys &k, TextTrainList<Slots> &l) {
  std::memset(l.entries, 0, sizeof l.entries);
  l.count = 0;
  afterEdit(dialog, k, l);
}

template <int Slots> void editList(int dclId, const ListKeys &k, TextTrainList<Slots> &l) {
  host::DialogId dialog = 0;
  if (!openAt(k.dialog, k.failName, dclId, k.position, dialog)) return;
  fill(dialog, k.list, l);
  if (l.count < 1) {
    ads_mode_tile(dialog, k.remove, host::MODE_DISABLE);
    ads_mode_tile(dialog, k.removeAll, host::MODE_DISABLE);
  }
  // The field and the button share one handler. add() empties the field once it has read it, so a
  // second call for the same text returns at once. The references captured stay good because the
  // dialog runs before editList returns.
  ads_action_tile(dialog, k.edit, [&](const host::CallbackPacket &p) { add(p.dialog, k, l); });
  ads_action_tile(dialog, k.add, [&](const host::CallbackPacket &p) { add(p.dialog, k, l); });
  ads_action_tile(dialog, k.remove, [&](const host::CallbackPacket &p) { remove(p.dialog, k, l); });
  ads_action_tile(dialog, k.removeAll, [&](const host::CallbackPacket &p) { removeAll(p.dialog, k, l); });
  int status = 0;
  ads_start_dialog(dialog, &status);
}

void enableFilters(host::DialogId dialog) {
  const TextTrainState &s = textTrainState;
  ads_mode_tile(dialog, "buttonEditCharList", s.useChars ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "listSearchChars", s.useChars ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "buttonEditOrientList", s.useOrients ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "listSearchOrient", s.useOrients ? host::MODE_ENABLE : host::MODE_DISABLE);
}

// Whole degrees 0-359 of an orientation entry.
std::int16_t degreesOf(const char *entry) {
  long d = static_cast<long>(std::atof(entry));
  // Brings the value within one turn, then lifts negatives: "450.00" gives 90, "-90.00" gives 270
  // and "-360.00" gives 0. Fractions are dropped towards zero, so "359.99" gives 359.
  if (d >= 360 || d <= -360) d %= 360;
  if (d < 0) d += 360;
  return static_cast<std::int16_t>(d);
}

} // namespace

int doTextTrainDialog(int dclId, int *ok, int *orientCount, std::int16_t **orientations, int *charCount,
                      char ***chars) {
  TextTrainState &s = textTrainState;
  *ok = 0;
  *orientCount = 0;
  *orientations = nullptr;
  *charCount = 0;
  *chars = nullptr;
  // Clears the angles handed out by an earlier call, even if this dialog is then cancelled.
  std::memset(s.orientations, 0, sizeof s.orientations);
  host::DialogId dialog = 0;
  if (!openAt("textTrain", "textTrain", dclId, MainDialog, dialog)) return 0;
  ads_action_tile(dialog, "cancel", [](const host::CallbackPacket &p) { ads_done_dialog(p.dialog, 0); });
  // Flags change in the shared state as soon as they are clicked and survive a cancel. The flag is
  // set first because enableFilters reads it.
  const auto toggle = [](int &flag) {
    return [&flag](const host::CallbackPacket &p) {
      flag = p.value == "1" ? 1 : 0;
      enableFilters(p.dialog);
    };
  };
  ads_action_tile(dialog, "toggleCharacters", toggle(s.useChars));
  ads_action_tile(dialog, "toggleOrient", toggle(s.useOrients));
  ads_action_tile(dialog, "buttonEditCharList", [dclId, &s](const host::CallbackPacket &p) {
    editList(dclId, kCharKeys, s.chars);
    fill(p.dialog, "listSearchChars", s.chars);
  });
  ads_action_tile(dialog, "buttonEditOrientList", [dclId, &s](const host::CallbackPacket &p) {
    editList(dclId, kOrientKeys, s.orients);
    fill(p.dialog, "listSearchOrient", s.orients);
  });
  ads_set_tile(dialog, "toggleCharacters", s.useChars ? "1" : "0");
  ads_set_tile(dialog, "toggleOrient", s.useOrients ? "1" : "0");
  fill(dialog, "listSearchChars", s.chars);
  fill(dialog, "listSearchOrient", s.orients);
  enableFilters(dialog);
  int status = 0;
  if (ads_start_dialog(dialog, &status) != host::RTNORM || status != 1) return 0;
  // A filter that is off or has an empty list leaves its count 0 and its array null, although the
  // dialog was accepted. The strings are not copied: the pointers lead into the stored entries, so
  // the caller must not free them.
  if (s.useChars && s.chars.count > 0) {
    for (int i = 0; i < s.chars.count; ++i) s.charList[i] = s.chars.entries[i];
    *charCount = s.chars.count;
    *chars = s.charList;
  }
  if (s.useOrients && s.orients.count > 0) {
    for (int i = 0; i < s.orients.count; ++i) s.orientations[i] = degreesOf(s.orients.entries[i]);
    *orientCount = s.orients.count;
    *orientations = s.orientations;
  }
  *ok = 1;
  return 1;
}
