// Command-line questions of the module: every prompt goes through these
// operations, which start a fresh line, set the input bits and keywords,
// ask the host and report the outcome both as their result (1 or 0) and, for
// those that tell cancel, Enter, abort and keyword answers apart, as the
// process-wide input status read back with LastInputStatus.
//
// Prompt texts are catalogue texts the caller has already looked up; points
// are x and y in the current UCS.
#pragma once

#include <cstddef>

#include "plugin/shell/format.h"

struct KeywordEntry; // plugin/shell/keywords.h

// Input statuses besides keyword values (0 and up, -1 for a word that is
// not in the caller's table).
inline constexpr int INPUT_CANCEL = 100; // Esc at a first prompt, or the script ended
inline constexpr int INPUT_NONE = 101;   // Enter
inline constexpr int INPUT_ABORT = 102;  // Esc at a follow-up point, or an unreadable keyword
inline constexpr int INPUT_TYPED = 3;    // AskRealOrMeasure: a number was typed
inline constexpr int INPUT_MEASURED = 0; // AskRealOrMeasure: measured from two points

// The buffer shared by all prompts for formatted prompt texts and keyword
// answers; valid until the next prompt.
inline constexpr std::size_t kInputBufferSize = 1024;
extern char InputBuffer[kInputBufferSize];

// A host point call: acedGetPoint (rubber line) or acedGetCorner (rubber box).
using PointGetter = int (*)(const double *base, const char *prompt, double *result);

// Status and messages.
void SetInputStatus(int status);
int LastInputStatus(int *out);
void PromptLine(const char *text);
void PrintTextMessage(const char *name, const char *message);
int PrintErrorStatus(int status, const char *label);
// Formats through the checked formatter and prints on the command line.
template <class... A> void PrintFormatted(const char *format, const A &...args) { PrintText(format, args...); }
int ShowGraphicsScreen();
int ShowTextScreen();

// Single prompts.
int AskPoint(const KeywordEntry *table, const char *keywords, const char *prompt, double point[2]);
int AskPointWithKeywords(const KeywordEntry *table, const char *keywords, const char *prompt, double point[2]);
int AskPointFromBase(int bits, const char *prompt, PointGetter getter, int offerUndo, int *undoTaken,
                     const double base[2], double point[2]);
int AskKeyword(const KeywordEntry *table, const char *keywords, const char *prompt, int *value);
int AskRealWithKeywords(int bits, const KeywordEntry *table, const char *keywords, const char *prompt,
                        double *value);
int AskReal(int bits, const char *prompt, double *value);
int AskRealOrMeasure(const KeywordEntry *table, const char *keywords, const char *prompt, int larger, double max,
                     double *value);
int AskInteger(int bits, const char *prompt, int *value);
int AskStringInto(int bits, const char *prompt, char *buffer, std::size_t size);
int WaitForEnter(const char *prompt);
int AskPlainPoint(const char *prompt, double *x, double *y, double *z);
int AskDistance(const char *prompt, const double *base, double *value);
int AskDistanceWithKeywords(const char *prompt, const double *base, double *value, const char *keywords);
int AskPointOrKeep(const char *format, double point[2]);
int AskPointOrKeepXY(const char *format, double xy[2]);
int AskPointShowingDefault(const char *format, double point[2]);
int AskFirstCorner(double point[2]);
int AskSecondCorner(const double base[2], double point[2]);
