// Text recognition as the user drives it: GTCONFIG edits the settings and
// applies them to the engine (orientations, fonts opened, saved, trained and
// closed, dictionaries, touching-character data), GTCONVRT recognises the
// selected raster text into text entities, GTRAIN reviews the glyphs of the
// training font, and the shutdown offers to save what was trained. A
// conversion that fails leaves the drawing and the raster as they were.
#include "plugin/commands/textcommands.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditvecrecords.h"
#include "dialogs/ocrsetup/ocrsetup.h"
#include "host/app/facade.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/commands/textprompts.h"
#include "plugin/commands/textverify.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/modulestate.h"
#include "textrec/icrfont.h"
#include "textrec/textengine.h"
#include "textrec/textsettings.h"
#include "textrec/utf8text.h"

namespace {

// The kText numbers are looked up with PromptText and the kDlg numbers with DlgPromptText, so a
// number from one group means nothing in the other.
constexpr int kTextNoFont = 736;
constexpr int kTextNoTrainingFont = 654;
constexpr int kTextSelectKeywords = 141;
constexpr int kTextWorking = 501;
constexpr int kTextCannotWrite = 1130;
constexpr int kTextNotRecognised = 1307;
constexpr int kDlgUnreadableFont = 33;
constexpr int kDlgDamagedFont = 34;
constexpr int kDlgSaveChanges = 35;
// A status for ReportError, not a prompt number like the constants above it.
constexpr int kOutOfMemory = 1;
constexpr std::size_t kNarrowPathMax = 255;
constexpr std::size_t kDirectoryMax = 499;

// Set once GTCONFIG has got through applyFonts, and cleared when the fonts are closed at shutdown
// or the module unloads. GTCONVRT calls GTCONFIG while it is 0.
int fontsApplied = 0;
// Set before the load is tried, so a failed load is not repeated until textRecognitionUnload
// clears it.
int touchFilesLoaded = 0;

// What the string callback made during one conversion.
struct ConversionEntities {
  // Counts calls of the string callback, including those that bring no strings; convertSelection
  // compares it with orientationCount.
  int groups = 0;
  bool failed = false;
  std::vector<std::array<long, 2>> made;
};
// The way callbackTextString finds the running conversion. It points at a local of GTCONVRT, so it
// must be null again before that function is left, by return or by exception.
ConversionEntities *conversion = nullptr;

RastLayerState *layer() { return RastLayerTable.current ? RastLayerTable.current : &RasterSettings; }

// The defaults go in first, so that a field not copied here still has a value. Some pairs differ
// in name: textAutoConvertThreshold is textRecogThreshold on the other side, and textAlignOffset
// is textCharAlignment.
void toTextSettings(const RastLayerState &r, TextLayerSettings *t) {
  textDefaultLayerSettings(t);
  t->textRecogThreshold = r.textAutoConvertThreshold;
  t->textMinCharSize = r.textMinCharSize;
  t->textMaxCharSize = r.textMaxCharSize;
  t->textSpaceSize = r.textSpaceSize;
  t->textCharAlignment = r.textAlignOffset;
  for (int i = 0; i < kTextSizeCount; ++i) t->textSizes[i] = r.textSizes[i];
  t->textMaxSpaces = r.textMaxSpaces;
  t->textTouchFlag = r.textTouchFlag;
  std::strcpy(t->textSimFile, r.textSimFile);
  t->textVerifyThreshold = r.textVerifyThreshold;
  t->textForceFitThreshold = r.textForceFitThreshold;
  t->textConvertMethod = r.textConvertMethod;
  // The units go in but do not come back: fromTextSettings leaves the layer's own units alone.
  t->units = r.units;
}

void fromTextSettings(const TextLayerSettings &t, RastLayerState *r) {
  r->textAutoConvertThreshold = t.textRecogThreshold;
  r->textMinCharSize = t.textMinCharSize;
  r->textMaxCharSize = t.textMaxCharSize;
  r->textSpaceSize = t.textSpaceSize;
  r->textAlignOffset = t.textCharAlignment;
  for (int i = 0; i < kTextSizeCount; ++i) r->textSizes[i] = t.textSizes[i];
  r->textMaxSpaces = t.textMaxSpaces;
  r->textTouchFlag = t.textTouchFlag;
  CopySetting(r->textSimFile, t.textSimFile);
  r->textVerifyThreshold = t.textVerifyThreshold;
  r->textForceFitThreshold = t.textForceFitThreshold;
  r->textConvertMethod = t.textConvertMethod;
}

bool succeeded(int32_t status) {
  if (status != 0) ReportError(status);
  return status == 0;
}

void announceFailedFont(const IcrFontNode *node) {
  const int text = node->flags & ICRF_UNREADABLE ? kDlgUnreadableFont : kDlgDamagedFont;
  AlertBox(FormatText(DlgPromptText(text), node->path).c_str());
}

// 1 yes, 0 no, -1 cancel.
int askSave(const char *path) {
  int answer = 0;
  // A result of 0 from the box means cancel, whatever the answer holds; otherwise the answer is
  // passed on.
  if (YesNoCancelBox(FormatText(DlgPromptText(kDlgSaveChanges), path).c_str(), &answer) == 0) return -1;
  return answer;
}

int32_t saveFont(IcrFontNode *node) {
  // The engine record takes a writable char pointer, so it gets a local copy and not the node's
  // own path.
  std::string name = node->path;
  reditICRSave save{name.data(), node->fileID, 0};
  return RasterEdit(REDIT_TEXT_ICR_SAVE, &save);
}

int32_t closeFont(IcrFontNode *node) {
  reditICRClose close{node->fileID};
  const int32_t status = RasterEdit(REDIT_TEXT_ICR_CLOSE, &close);
  // The engine may change the id in the record, and the node takes it over even when the close
  // failed.
  node->fileID = close.fileID;
  return status;
}

// Opens, saves, trains and closes each font as its flags ask; false after
// reporting the first failure.
bool applyFonts(TextRecognitionLists *lists) {
  // A node flagged ICRF_OPEN and ICRF_TRAIN is opened, loses ICRF_OPEN and is then set to train.
  // Saving is considered just for nodes without ICRF_OPEN, so a font opened in this pass is not
  // saved in it.
  for (IcrFontNode *n = lists->fontList; n; n = n->next) {
    std::string name = n->path;
    if (n->flags & ICRF_OPEN) {
      reditICROpen open{};
      open.fileName = name.data();
      const int32_t status = RasterEdit(REDIT_TEXT_ICR_OPEN, &open);
      // ICR_ST_FILE concerns this one font and does not stop the others; any other failure ends
      // the whole pass.
      if (status != 0 && status != ICR_ST_FILE) {
        ReportError(status);
        return false;
      }
      n->fileID = open.fileID;
      if (open.errorCode != 0) {
        // The error bits join the flags, where announceFailedFont reads them. ICRF_OPEN stays set,
        // and the font is neither trained nor closed, since it did not open properly.
        n->flags = static_cast<int16_t>(n->flags | open.errorCode);
        continue;
      }
      n->flags &= ~ICRF_OPEN;
    } else if (n->flags & ICRF_SAVE) {
      if (!succeeded(saveFont(n))) return false;
      n->flags &= ~ICRF_SAVE;
    }
    // Sent with 0 as well as 1, so that the engine also learns when training has been switched off
    // for a font.
    reditICRTrain train{n->fileID, (n->flags & ICRF_TRAIN) ? 1 : 0};
    if (!succeeded(RasterEdit(REDIT_TEXT_ICR_TRAIN, &train))) return false;
    // Closing comes last because the training request above still needs the file id.
    if ((n->flags & ICRF_CLOSE) && !succeeded(closeFont(n))) return false;
  }
  return true;
}

void loadDictionaries(TextRecognitionLists *lists, const RastLayerState &r) {
  // An empty list still reaches the engine, whatever the convert method, so that dictionaries
  // loaded earlier do not stay in use.
  if (lists->dictionaryCount == 0) {
    reditTextWordInit none{0, nullptr, nullptr, -1, nullptr};
    RasterEdit(REDIT_TEXT_WORD_INIT, &none);
    return;
  }
  // Words are used just with method 0, the same test that sets wordflag in convertSelection. With
  // another method the engine's dictionaries are left as they are.
  if (r.textConvertMethod != 0) return;
  std::vector<int32_t> errors(static_cast<std::size_t>(lists->dictionaryCount), 0);
  std::string similarity = r.textSimFile;
  // A path of 256 bytes or more is reported and dropped, but the dictionaries are still loaded.
  if (similarity.size() > kNarrowPathMax) {
    PromptLine(FormatText(PromptText(kTextCannotWrite), r.textSimFile).c_str());
    similarity.clear();
  }
  reditTextWordInit init{lists->dictionaryCount, lists->dictionaryList, errors.data(), lists->dictTrainIndex,
                         similarity.data()};
  RasterEdit(REDIT_TEXT_WORD_INIT, &init);
}

// Once while the module is loaded: the working folder's touching tables.
void loadTouchingFiles(const RastLayerState &r) {
  // While the touch flag is off nothing is marked as loaded, so switching it on in a later
  // GTCONFIG still loads the tables.
  if (touchFilesLoaded || !r.textTouchFlag) return;
  touchFilesLoaded = 1;
  reditTextTouchInit release{nullptr, nullptr};
  RasterEdit(REDIT_TEXT_TOUCH_INIT, &release);
  char folder[kDirectoryMax + 1] = {};
  // The buffer's contents are undefined after a failed getcwd, so it is made a valid string again.
  if (getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
  std::string cost = std::string(folder) + "/vyrtext.cfg";
  std::string reference = std::string(folder) + "/vyrtext.srf";
  reditTextTouchInit init{cost.data(), reference.data()};
  RasterEdit(REDIT_TEXT_TOUCH_INIT, &init);
}

int orientationCount(const OrientationNode *list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  // An empty list counts as one orientation; a list of three nodes counts as three.
  return n ? n : 1;
}

// Erases what the string callback made, newest first.
void eraseMade(ConversionEntities &c) {
  for (auto it = c.made.rbegin(); it != c.made.rend(); ++it) acdbEntDel(it->data());
  // acdbEntDel brings an erased entity back, so the names must go at once. If convertSelection
  // throws after erasing, GTCONVRT's handler calls this again and must find nothing.
  c.made.clear();
}

int convertSelection(TextRecognitionLists *lists, ConversionEntities &entities);

} // namespace

// Returns 1 only when every step went through. A 0 does not mean nothing changed: the settings are
// stored before the fonts are touched, and fonts may be applied before a dictionary save fails.
int GTCONFIG(int) {
  TextRecognitionLists *lists = textLists();
  // Stays empty unless a training dictionary is found further down; textRecognitionShutdown saves
  // words only when it is filled.
  lists->userDictionaryName[0] = '\0';
  if (ensureAmbiguousTable(lists) != 0) {
    ReportError(kOutOfMemory);
    return 0;
  }
  CachedDialogFlags = DialogUsageFlags();
  if (AcadMajorVersion <= 11) return 0;
  RastLayerState *r = layer();
  // The sheet edits this copy, and the layer gets it back only after the sheet succeeded.
  TextLayerSettings settings;
  toTextSettings(*r, &settings);
  int32_t dictSave = 0;
  // The sheet ran out of memory: the settings and lists stay as they were.
  if (!editTextSettings(&settings, lists, do_textconfigC, textIdToPrompt, &dictSave)) {
    ReportError(kOutOfMemory);
    return 0;
  }
  fromTextSettings(settings, r);
  if (!lists->fontList) return 0;

  int16_t *orientations = nullptr;
  int32_t count = 0;
  if (buildOrientationArray(lists->orientationList, &orientations, &count) != 0) {
    ReportError(kOutOfMemory);
    return 0;
  }
  reditICRInit init{orientations, count};
  const int32_t status = RasterEdit(REDIT_TEXT_ICR_INIT, &init);
  // The array belongs to this function and is freed whether or not the engine accepted it.
  std::free(orientations);
  if (status != 0) {
    ReportError(kOutOfMemory);
    return 0;
  }
  if (!applyFonts(lists)) return 0;
  fontsApplied = 1;
  // Runs after applyFonts, which sets the flags that tell why a font failed. The list can end up
  // empty with fontsApplied at 1, so GTCONVRT tests both.
  pruneFontList(&lists->fontList, announceFailedFont);

  if (lists->dictTrainIndex >= 0 && lists->dictTrainIndex < lists->dictionaryCount) {
    const char *path = lists->dictionaryList[lists->dictTrainIndex];
    const std::size_t bytes = utf8Prefix(path, TEXT_USER_DICT_MAX);
    std::memcpy(lists->userDictionaryName, path, bytes);
    lists->userDictionaryName[bytes] = '\0';
  }
  // The save must precede loadDictionaries, which initialises the engine's word lists anew.
  if (dictSave && lists->dictionaryCount > 0) {
    reditTextWordSave save{};
    if (!succeeded(RasterEdit(REDIT_TEXT_WORD_SAVE, &save))) return 0;
  }
  loadDictionaries(lists, *r);
  loadTouchingFiles(*r);
  return 1;
}

int GTCONVRT(int) {
  TextRecognitionLists *lists = textLists();
  int configured = 1;
  // The sheet comes up again if GTCONFIG succeeded but left no font or orientation, for example
  // when pruning emptied the list.
  while (!lists->fontList || !lists->orientationList || !fontsApplied) {
    configured = GTCONFIG(1);
    if (configured != 1) break;
  }
  // Tested again instead of trusting the result: GTCONFIG can answer 0 after the fonts were
  // applied, and the conversion then goes on.
  if (!lists->fontList || !lists->orientationList || !fontsApplied) {
    if (!lists->fontList) AlertBox(PromptText(kTextNoFont));
    return 0;
  }
  if (!RasterIsActive(layer())) return 0;
  // Declared outside the try block so that the handler can still erase what was made.
  ConversionEntities entities;
  try {
    return convertSelection(lists, entities);
  } catch (...) {
    // Whatever was picked goes back and whatever was made goes.
    conversion = nullptr;
    eraseMade(entities);
    RasterEdit(REDIT_CANCEL, nullptr);
    throw;
  }
}

namespace {

int convertSelection(TextRecognitionLists *lists, ConversionEntities &entities) {
  RastLayerState *r = layer();
  if (SelectRasterObjects(1, &r->lastSelectMethod, PromptText(kTextSelectKeywords), 1) != 1) {
    ShowGraphicsScreen();
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  char **ambiguous = buildNarrowAmbiguous(lists);
  // A failed table is treated as a memory error and takes the common failure path below, which
  // cancels the selection.
  int32_t status = ambiguous ? 0 : REDIT_ST_NO_MEMORY;
  if (ambiguous) {
    reditTextConvert record{};
    record.char_alignment = r->textAlignOffset;
    record.spacesize = r->textSpaceSize;
    record.recogthresh = r->textAutoConvertThreshold;
    record.ambiguous = ambiguous;
    record.numAmbiguous = TEXT_AMBIGUOUS_COUNT;
    record.callback = reinterpret_cast<void *>(callbackTextString);
    record.icrflag = 1;
    record.delraster = lists->deleteRasterFlag;
    record.maxSpaces = r->textMaxSpaces;
    // The limits are kept in drawing terms, while the engine measures characters in pixels.
    record.minCharSize = TextSizeInPixels(r->textMinCharSize, *r);
    record.maxCharSize = TextSizeInPixels(r->textMaxCharSize, *r);
    record.ptrVerifyFunction = reinterpret_cast<void *>(verifyCharacterCallback);
    record.ptrWordVerifyFunction = reinterpret_cast<void *>(verifyWordCallback);
    record.wordflag = r->textConvertMethod == 0 ? 1 : 0;
    record.wordlowsim = r->textForceFitThreshold;
    record.wordhighsim = r->textVerifyThreshold;
    record.touchflag = r->textTouchFlag;
    SetCharacterButtonSet(0);
    PromptLine(PromptText(kTextWorking));
    acutPrintf("\n");
    conversion = &entities;
    status = RasterEdit(REDIT_CONVERT_TEXT, &record);
    conversion = nullptr;
    freeNarrowAmbiguous(ambiguous);
  }
  // The engine answers 0 also when recognition gave up (the raster then
  // stays): only a string group for every orientation means it finished.
  if (status == 0 && !entities.failed && entities.groups == orientationCount(lists->orientationList)) return 1;
  // With two orientations and one group received, 1 is not 2: the entities are erased and the
  // not-recognised message is shown, although the status is 0.
  eraseMade(entities);
  if (status != 0) ReportError(status);
  else ShowMessage(PromptText(kTextNotRecognised));
  ShowGraphicsScreen();
  RasterEdit(REDIT_CANCEL, nullptr);
  return 0;
}

} // namespace

int GTRAIN(int) {
  TextRecognitionLists *lists = textLists();
  bool training = false;
  // One font marked for training is enough.
  for (const IcrFontNode *n = lists->fontList; n; n = n->next) training = training || (n->flags & ICRF_TRAIN);
  if (!lists->fontList || !lists->orientationList || !training) {
    AlertBox(PromptText(kTextNoTrainingFont));
    return 0;
  }
  if (AcadMajorVersion <= 11) return 0;
  int ok = 0, orientCount = 0, charCount = 0;
  int16_t *orientations = nullptr;
  char **chars = nullptr;
  if (TextTrainDialog(&ok, &orientCount, &orientations, &charCount, &chars) != 1 || ok != 1) return 0;
  SetCharacterButtonSet(1);
  // The dialog's texts are UTF-8 already: the engine reads them as they are.
  reditTextTrain train{orientCount, orientations, charCount, chars,
                       reinterpret_cast<void *>(verifyCharacterCallback)};
  const int32_t status = RasterEdit(REDIT_TRAIN_TEXT, &train);
  SetCharacterButtonSet(0);
  return succeeded(status) ? 1 : 0;
}

// Takes the strings of one orientation and makes an entity of each that is not empty. Heights and
// positions are converted from pixels in the caller's own arrays. Returns 1 when all were made and
// 0 on failure.
int32_t callbackTextString(int32_t count, char **strings, double *heights, textPoint *positions,
                           int16_t orientation, int32_t) {
  // Nothing may leave through the recogniser: a failure fails the conversion.
  ads_name made = {0, 0};
  // True only while a new entity is not yet in the list. If push_back throws, the handler deletes
  // that entity itself, since eraseMade would not know of it.
  bool pending = false;
  try {
    RefreshByCommand();
    if (conversion) ++conversion->groups;
    const RastLayerState *r = layer();
    bool sized = false;
    for (double s : r->textSizes) sized = sized || s != 0;
    for (int32_t i = 0; i < count; ++i) {
      if (strings[i] == nullptr || strings[i][0] == '\0') continue;
      heights[i] = PixelLengthToUcs(heights[i]);
      double at[2] = {positions[i].x, positions[i].y};
      PixelToUcs(at);
      positions[i] = {at[0], at[1]};
      // Stays zero when the drawing has no entity yet, so the first text made still differs from
      // it.
      ads_name before = {0, 0};
      acdbEntLast(before);
      // Without configured sizes the text keeps the height it was read at.
      if (sized) MakeTextEntity(heights[i], at, orientation, strings[i], -1, nullptr);
      else MakeTextEntityOfHeight(heights[i], at, orientation, strings[i], -1, nullptr);
      // The text functions' results are not used; an unchanged last entity shows that nothing was
      // made. Texts made earlier stay listed for eraseMade.
      if (acdbEntLast(made) != host::RTNORM || (made[0] == before[0] && made[1] == before[1])) {
        if (conversion) conversion->failed = true;
        return 0;
      }
      if (!conversion) continue;
      pending = true;
      conversion->made.push_back({made[0], made[1]});
      pending = false;
    }
    return 1;
  } catch (...) {
    if (pending) acdbEntDel(made);
    if (conversion) conversion->failed = true;
    return 0;
  }
}

void textRecognitionShutdown() {
  TextRecognitionLists *lists = textLists();
  if (askSaveTrainingData(lists->fontList, lists->userDictionaryName, askSave)) {
    // All saves come before the first close, because saveFont needs the file id that closeFont may
    // change.
    for (IcrFontNode *n = lists->fontList; n; n = n->next)
      if ((n->flags & ICRF_SAVE) && saveFont(n) != 0) ReportError(kOutOfMemory);
    // The engine's fonts go with their nodes, so that no font stays open
    // without the list knowing it.
    for (IcrFontNode *n = lists->fontList; n; n = n->next) {
      if (n->fileID > 0) closeFont(n);
      // Replaces all flags, so error and save marks from earlier do not reach pruneFontList.
      n->flags = ICRF_CLOSE;
    }
    fontsApplied = 0;
  }
  pruneFontList(&lists->fontList, announceFailedFont);
  if (lists->userDictionaryName[0] != '\0') {
    reditTextWordSave save{};
    succeeded(RasterEdit(REDIT_TEXT_WORD_SAVE, &save));
    // Cleared even when the save failed, so a second shutdown does not save again.
    lists->userDictionaryName[0] = '\0';
  }
}

void textRecognitionUnload() {
  textFreeLists();
  icrShutdown();
  textWordInit(0, nullptr, nullptr, -1, nullptr);
  textTouchInit(nullptr, nullptr);
  // Both marks go back to 0 with the engine's data, so that a later GTCONFIG applies fonts and
  // touching tables afresh.
  fontsApplied = 0;
  touchFilesLoaded = 0;
}
