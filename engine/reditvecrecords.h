// The records of the vectorizing, clean-up and text-recognition commands. The
// vectorizing and clean-up records have upper-case accessors; the text records
// are plain structures whose members carry the names callers use.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"
// The result callbacks are the conversion front ends' own roles.
#include "r2vtool/r2vtool.h"

struct reditConvert {
  double orthoTolerance;
  int32_t orthoUseWidth;
  double gridTolerance;
  int32_t gridUseWidth;
  int32_t composedSegments;
  convertCallBack function;
  int32_t promoteAlignments;
  int32_t arrowheads;
  int32_t linestyle;
  int32_t useReferences;
  int32_t erase;
  int32_t gapJump;
  // Held by value, so the accessor gives an address inside this record and is not null for a valid
  // record.
  G_PGON rectifyInfo;
};
#define REDIT_CONVERT_ORTHO_TOLERANCE(p) ((p)->orthoTolerance)
#define REDIT_CONVERT_ORTHO_USE_WIDTH(p) ((p)->orthoUseWidth)
#define REDIT_CONVERT_GRID_TOLERANCE(p) ((p)->gridTolerance)
#define REDIT_CONVERT_GRID_USE_WIDTH(p) ((p)->gridUseWidth)
#define REDIT_CONVERT_COMPOSED_SEGMENTS(p) ((p)->composedSegments)
#define REDIT_CONVERT_FUNCTION(p) ((p)->function)
#define REDIT_CONVERT_PROMOTE_ALIGNMENTS(p) ((p)->promoteAlignments)
#define REDIT_CONVERT_ARROWHEADS(p) ((p)->arrowheads)
#define REDIT_CONVERT_LINESTYLE(p) ((p)->linestyle)
#define REDIT_CONVERT_USE_REFERENCES(p) ((p)->useReferences)
#define REDIT_CONVERT_ERASE(p) ((p)->erase)
#define REDIT_CONVERT_GAP_JUMP(p) ((p)->gapJump)
#define REDIT_CONVERT_RECTIFY_INFO(p) (&(p)->rectifyInfo)

struct reditContour {
  double lineWidthMax;
  // There is no count beside it, so the array must have eight entries even when fewer widths
  // matter.
  double* lineWidths;  // eight are read
  double smoothing;
  double textOption;
  int32_t composeSegments;
  int32_t layerFill;
  int32_t textString;
  contourCallBack function;
  int32_t erase;
  // A single character, not a string. A record cleared to zero holds none of the three letters, so
  // set it explicitly.
  char units;  // 'I' inches, 'M' millimetres, 'P' pixels
};
#define REDIT_CONTOUR_LINE_WIDTH_MAX(p) ((p)->lineWidthMax)
#define REDIT_CONTOUR_LINE_WIDTHS(p) ((p)->lineWidths)
#define REDIT_CONTOUR_SMOOTHING(p) ((p)->smoothing)
#define REDIT_CONTOUR_TEXT_OPTION(p) ((p)->textOption)
#define REDIT_CONTOUR_COMPOSE_SEGMENTS(p) ((p)->composeSegments)
#define REDIT_CONTOUR_LAYER_FILL(p) ((p)->layerFill)
#define REDIT_CONTOUR_TEXT_STRING(p) ((p)->textString)
#define REDIT_CONTOUR_FUNCTION(p) ((p)->function)
#define REDIT_CONTOUR_ERASE(p) ((p)->erase)
#define REDIT_CONTOUR_UNITS(p) ((p)->units)

struct reditEdge {
  // Decides what handle is cast to. The engine's handle is this record and the inner one is a
  // second, separate record; since both are void*, a mode that does not match the inner record
  // goes unnoticed by the compiler.
  int32_t mode;
  void* handle;  // a reditConvert (mode 2) or reditContour (mode 3)
};
#define REDIT_EDGE_MODE(p) ((p)->mode)
#define REDIT_EDGE_HANDLE(p) ((p)->handle)

struct reditClean {
  int32_t mode;
};
#define REDIT_CLEAN_MODE(p) ((p)->mode)

struct reditTextConvert {
  double char_alignment;
  double spacesize;
  double recogthresh;
  char** ambiguous;
  int32_t numAmbiguous;
  // An untyped pointer, as are the two verify functions, so the compiler cannot check a function's
  // signature here as it does for the callbacks of reditConvert and reditContour.
  void* callback;
  int32_t icrflag;
  int32_t delraster;
  int32_t maxSpaces;
  // Signed here, while the text picks hold their size limits as uint32_t; mixing the two in a
  // comparison turns a negative limit into a huge one.
  int32_t minCharSize;
  int32_t maxCharSize;
  void* ptrVerifyFunction;
  int32_t wordflag;
  int32_t wordlowsim;
  int32_t wordhighsim;
  void* ptrWordVerifyFunction;
  int32_t touchflag;
};

struct reditTextTrain {
  int32_t numOrients;
  // The elements are 16 bits wide, so an int array cannot stand in; numOrients gives the length,
  // as numChars does for SearchChars.
  int16_t* SearchOrientations;
  int32_t numChars;
  char** SearchChars;
  void* ptrVerifyFunction;
};

struct reditICRInit {
  int16_t* orientations;
  int32_t numOfOrients;
};

struct reditICROpen {
  int32_t loadAnyFile;
  // A pointer, not a char[256] as in the raster records: point it at a name that outlives the
  // call, and do not strcpy into it unless it already has storage.
  char* fileName;
  // The one field that the open, train, save and close records have in common.
  int32_t fileID;
  int32_t numOfChars;
  int32_t errorCode;
};

struct reditICRTrain {
  int32_t fileID;
  int32_t trainOn;
};

struct reditICRSave {
  char* fileName;
  int32_t fileID;
  int32_t numOfChars;
};

struct reditICRClose {
  int32_t fileID;
};

struct reditTextWordInit {
  int32_t dictCount;
  char** dictNameList;
  // The record's only count is dictCount, so this list and dictNameList both depend on it for
  // their length.
  int32_t* errorFlagList;
  int32_t trainIndex;
  char* simFileName;
};

struct reditTextWordSave {
  int32_t numOfWords;
};

struct reditTextTouchInit {
  char* cfgFileName;
  char* refFileName;
};
