// The module's DCL dialogs and message boxes: loading "brel.dcl" through the
// host's dialog runtime, whether dialog boxes are used at all (the dialog
// usage flags), the message boxes (caption main text 663), ShowMessage, and
// the small dialogs "cinfo" and "pensize_table".
#pragma once

#include <cstdint>
#include <string>

#include "host/ui/dialogs.h"

// DCL file id of "brel.dcl"; 0 before it is loaded.
extern int DclFileId;
// Last value of DialogUsageFlags, kept when the DCL file loads and whenever
// UseDialogBoxes runs.
extern int CachedDialogFlags;

// One pen of a pen table copy: colour number and width in inches.
struct PenTableEntry {
  int pen = 0;
  double width = 0.0;
};
inline constexpr int PenTableSize = 16;
extern PenTableEntry PenWorkTable[PenTableSize];
extern PenTableEntry PenEditTable[PenTableSize];
extern double DefaultWidth;
extern int PenListSelection;
// The element-elevation values of "cinfo".
extern double CinfoBaseElevation;
extern double CinfoInterval;

// Loads "brel.dcl" once; 1 on success, 0 (reported) on failure.
int LoadDclFile();
// Bit 0: the variable named by dialog text 18 is non-zero; bit 1: the one
// named by dialog text 19.
int DialogUsageFlags();
int FileDialogsEnabled();
// 1 when dialog boxes replace command-line prompts.
int UseDialogBoxes();

// Message boxes without owner, caption main text 663; answer the button.
int ShowMessageBox(const char *text, int style);
int AlertBox(const char *text);
// OK: *answer 1, Cancel: 0, else unchanged; answers 1.
int OkCancelBox(const char *text, int *answer);
// Caption dialog text 181. Yes: *answer 1, result 1; No: 0, 1; Cancel: 0, 0.
int YesNoCancelBox(const char *text, int *answer);

// An alert box with dialogs in use, else the command line and a bell.
void ShowMessage(const char *text);
void ShowMessageNoBell(const char *text);

// Opens a dialog of "brel.dcl" with accept/cancel bound; 0 (reported with
// dialog text 1) when it cannot be opened.
int OpenModuleDialog(const char *name, host::DialogId &dialog);
// "cinfo": edits CinfoBaseElevation and CinfoInterval; the dialog status.
int CinfoDialog();
// Action of the "size_table" button; client data 1 lets the default width
// be edited.
void PenSizeDialog(const host::CallbackPacket &packet);
// Digits and one '.' only, else 0.
double ParseDialogNumber(const char *text);
// The training dialog of text recognition, in the module's DCL file (see
// doTextTrainDialog).
int TextTrainDialog(int *ok, int *orientCount, std::int16_t **orientations, int *charCount, char ***chars);
void FillImageTile(host::DialogId dialog, const char *key, int colour, int framed);
