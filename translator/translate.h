// The translation driver: one raster file read and written in another format,
// row by row (a page is held whole only to rotate it), unchanged or resampled
// to new resolutions, into a file or onto a parallel printer port. A
// translation is asked for by an argument vector in a command line's shape:
//
//   imgconvert IN OUT [-rof KEY] [-dpi N] [-xdpi X] [-ydpi Y] [-odpi N]
//              [-rot 0|90|180|270] [-ext]
//
// Every failure is shown at once in a message box captioned "Imgconvert Error",
// naming the file that failed and why, and ends the translation. Only the
// first page of a multi-page file is translated; a notice says how many
// pages were left.
#pragma once

#include <cstdint>
#include <cstdio>

#include "korvane/rio/rcb.h"
#include "korvane/tpicture.h"

struct TranslateRequest {
  rioFormatId inputFormat = 0;   // 0: detect from the file's first bytes; then the format found
  rioFormatId outputFormat = 0;
  char* inputName = nullptr;     // points into the argument vector
  char* outputName = nullptr;    // points into the argument vector, as given
  FILE* inputFile = nullptr;
  FILE* outputFile = nullptr;    // stays null for a port
  int32_t port = 0;              // 0 none, 1 to 3 for lpt1 to lpt3
  double dpi = 0;                // "-dpi"; 0 not given
  double xdpi = 0;               // "-xdpi" or "-odpi"; 0 not given
  double ydpi = 0;               // "-ydpi" or "-odpi"; 0 not given
  int32_t rotation = 0;          // degrees: 0, 90, 180 or 270
  TPicture* picture = nullptr;   // the imported and rotated input (rotation only)
  int32_t pictureColumn = 0;     // where the turned page starts in the picture
  int32_t pictureRow = 0;
  int32_t extension = 0;         // 1 after "-ext": the input format comes from its name
};

// Runs one translation. Element 0 of the vector is the program's name; option
// words and "-rof" keys are lower-cased in place. Returns 1 when the output
// was written, 0 after the messages of a failure.
int32_t TranslateMain(int32_t count, char** vector);

// Fills the request; 1, or 0 after showing the message.
int32_t ParseTranslateOptions(int32_t count, char** vector, TranslateRequest* request);

// Shows the text in a warning box captioned "Imgconvert Error".
void ShowTranslateError(const char* text);
// "TEXT NAME", then ": REASON" when there is one.
void ShowFileError(const char* text, const char* name, const char* reason);
// A reader's failure: "Cannot read IN: " and the file layer's text of the
// status, with the system's error text when the input's stream failed
// (systemError: errno taken right after the failing call).
// detail: the reader's own words on the cause, when it gave any.
void ShowReadFailure(const TranslateRequest* request, rioStatus status, int systemError,
                     const char* detail = nullptr);
// A writer's refusal: "Cannot write OUT: " and the file layer's text.
void ShowWriteFailure(const TranslateRequest* request, rioStatus status);
// Shows an information box captioned "Imgconvert"; it is no failure.
void ShowTranslateNotice(const char* text);

// The pages of a TIFF input (rewound and read again for the count); 0 when
// the format has no pages or the count cannot be read.
int32_t CountInputPages(FILE* input, rioFormatId format);

// One translation over the opened files; 1, or 0 after showing the message.
int32_t TranslateFile(TranslateRequest* request);
// A reading RCB whose rows come from the input imported whole and rotated; null
// after showing the message. An input that cannot be read to its page's end
// fails with the reader's status.
RCB* ImportRotated(TranslateRequest* request);
// Makes the next input row the reader's sline: 1, or 0 at the end of the input
// or on an error (kept by the reader as its first error).
int32_t ReadTranslateRow(RCB* reader, const TranslateRequest* request);
// Copies the row into the writer's sline cut to the writer's columns: a run
// starting at the width or beyond ends the row, one ending beyond it is cut and
// ends the row. Never writes past the writer's row buffer.
void ClipTranslateRow(const int32_t* row, RCB* writer);

// The scaled copy to the request's "-xdpi"/"-ydpi" resolutions; closes the
// reader and the writer it opens. Shows nothing: a failure's status comes
// back, with *onOutput set when the writer refused it (else the reader failed
// or memory ran out).
rioStatus TranslateScaled(RCB* reader, const TranslateRequest* request, rioStream* output,
                          rioFormatId outputFormat, bool* onOutput);
