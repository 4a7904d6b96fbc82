// The training dialogs: which reference glyphs GTRAIN shows, filtered by a
// list of characters and a list of orientations that the user edits in two
// small dialogs and that stay while the module is loaded.
#pragma once

#include <cstdint>

inline constexpr int kTrainCharSlots = 16;   // 15 used
inline constexpr int kTrainOrientSlots = 11; // 10 used
inline constexpr int kTrainEntryRoom = 36;

// One edited list: entries 0 to count - 1 are used, the rest empty.
template <int Slots> struct TextTrainList {
  char entries[Slots][kTrainEntryRoom];
  int count;
};

struct TextTrainState {
  TextTrainList<kTrainCharSlots> chars;
  TextTrainList<kTrainOrientSlots> orients;
  int useChars;   // the character filter is on
  int useOrients; // the orientation filter is on
  std::int16_t orientations[kTrainOrientSlots];
  char *charList[kTrainCharSlots]; // the characters handed out
  int x[3], y[3];                  // where each dialog was last accepted
};
extern TextTrainState textTrainState;

// Runs "textTrain" of the DCL file (its edit buttons open "TextTrainChars"
// and "TextTrainOrient"). On OK answers 1 with *ok 1 and the filters that are
// on and not empty: the orientations in degrees 0-359 and the characters,
// arrays of the module's valid until the next call (counts 0: no filter).
// 0 when cancelled or not shown.
int doTextTrainDialog(int dclId, int *ok, int *orientCount, std::int16_t **orientations, int *charCount,
                      char ***chars);
