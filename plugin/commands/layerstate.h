// The state of one open raster, and the settings template every new raster
// starts from. The configuration reader fills the template; an open raster
// is a copy of it; closing all rasters copies the current record back.
//
// Strings are fixed, NUL-ended UTF-8 arrays (copy into them only with
// CopySetting, which cuts at a character boundary). Records are copied by
// assignment: the extension list is shared by the template and its copies,
// and replacing the template's list leaves earlier copies theirs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct KeywordEntry; // plugin/shell/keywords.h

struct PenEntry {
  int pen;      // pen or colour number 1..255
  double width; // inches
};

inline constexpr int kPenCount = 16;
inline constexpr int kTextSizeCount = 8;

// Pen widths and text sizes are in inches; line widths in drawing units.
struct RastLayerState {
  double insertPoint[2];
  double paperWidth, paperHeight; // inches
  double outputScale[2];
  int outputMode;
  double saveAngle; // radians
  double lineWidth; // drawing units
  double dpi;
  double createDpi;
  double unitsPerInch;
  double baseUnitsPerInch;
  double altLineWidth; // drawing units
  double outputDpi;
  PenEntry penTable[kPenCount];
  double extents[4];
  double pixelWidth, pixelHeight;
  int loaded;
  int failed;
  int named;
  int lastCutMode;
  int makeBackup;
  int auxFlag1;
  // "." plus an extension each; null while none is built.
  std::shared_ptr<const std::vector<std::string>> extensionList;
  int saveFormat;
  int color;
  int highlightColor;
  int outputOption;
  int outputFormat;
  int units; // 1 inches, 2 millimetres
  int altWidthFromPens;
  int lineWidthFromPens;
  int paperSize;
  int outputRotation;
  int outputLayout;
  int lastSelectMethod;
  int rasterizeWidth;
  char folder[1024];
  char outputTarget[1024];
  char outputLabel[156];
  char saveExt[10];
  char defaultExt[10];
  char fileName[1024];
  char pasteFileName[1024];
  char layerName[256];
  char backupExt[10];
  char auxChoice[10];
  int auxNumber;
  int loadLevel;
  int rasterizeOverride;
  double auxAngle;
  int attached;
  int hidden;
  int textAutoConvertThreshold;
  double textMinCharSize; // inches
  double textMaxCharSize; // inches
  double textSpaceSize;
  double textSizes[kTextSizeCount]; // inches, 0 = none
  double textAlignOffset;
  int textMaxSpaces;
  int tiffCompression;
  int scaleUnitsByFactor;
  int auxFlag2;
  double maxImageArea;
  char imageLayer[256];
  int textTouchFlag;
  char textSimFile[1024];
  int textVerifyThreshold;
  int textForceFitThreshold;
  int textConvertMethod;
  int closeOnExternalChange;
  int keepImagesOnSave;
  int activateOnAttach;
  int auxFlag3, auxFlag4;
  int warpMethod;
  int attachDrawingImage;
  int hybridMode;
  char pdfAuthor[256];
};

// The settings template; all zero until the configuration is first read.
extern RastLayerState RasterSettings;

// Settings beside the record that the configuration sets and a re-read of
// the defaults leaves alone.
extern char HatchLayerName[256];
extern char LinestyleLayerName[256];
extern int ConvertOptionValue;

// Copies text into a fixed field, cut to fit at a UTF-8 character boundary;
// false when it was cut.
bool CopySetting(char *field, std::size_t size, const char *text);
template <std::size_t N> bool CopySetting(char (&field)[N], const char *text) { return CopySetting(field, N, text); }

// The default pens: pen k+1 of 0.01 (k+1) inch.
void SetDefaultPens(RastLayerState *record);
// Every default into record and a new default extension list built from
// the attach-extension table; 0 when the list cannot be built.
int SetSettingsDefaults(RastLayerState *record, const KeywordEntry *attachExtensionTable);
// Drops record's list without touching the one it pointed to.
void ForgetExtensionList(RastLayerState *record);
// unitsPerInch of the current record from its base and the image scale.
double SetRastLayerScale(double factor);
