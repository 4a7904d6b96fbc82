// The five file-name questions, each in the host's open or save dialog when
// the file-dialog variable is set, else on the command line: their filter
// lists, the filter shown first, and what the chosen filter says about the
// file type and the raster's save format.
#include <strings.h>

#include <string>

#include "host/app/facade.h"
#include "host/app/facadefiles.h"
#include "host/app/facadeui.h"
#include "host/ui/boxes.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"

namespace {

// Each question starts from the name in parts, and fileDialogs() sends it either to
// AskFileNameOnCommandLine or to openDialog or saveDialog. A filter list works as a pair with an
// ImageFormatTable: filters count from 1, and after a save the table turns the chosen filter's
// number into a file type, so rows must move in both together. saveDialog sets SaveFilterTable
// before the dialog opens, because SaveDialogHook reads it while filters change. The answer goes
// back into parts and its folder into RememberedFolder for the next question; a bitonal or
// raster-output save can also change saveFormat in the settings.
constexpr const char *kOpenAnyFilters =
    "Autodesk Animator(*.FLI;*.FLC)|*.FLI;*.FLC|"
    "CALS Type I(*.CAL;*.MIL;*.RST;*.CG4;*.GP4;*.CALS)|*.CG4;*.CAL;*.MIL;*.RST;*.GP4;*.CALS|"
    "GIS_GeoSPOT (*.BIL)|*.BIL|"
    "Graphics Interchange Format (*.GIF)|*.GIF|"
    "Image Systems CCITT Group 4 (*.IG4)|*.IG4|"
    "JPEG File Interchange Format (*.JPG)|*.JPG|"
    "Macintosh PICT (*.PCT; *.PICT)|*.PCT;*.PICT|"
    "Portable Network Graphics(*.PNG)|*.PNG|"
    "Runlength (*.RLC)|*.RLC|"
    "Tagged Image File Format (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "Truevision Targa (*.TGA)|*.TGA|"
    "Windows Bitmap (*.BMP; *.DIB; *.RLE)|*.BMP;*.DIB;*.RLE|"
    "ZSoft PC Paintbrush (*.PCX)|*.PCX|"
    "All types(*.*)|*.*|";

// Three rows share the same TIFF patterns, so only the filter number tells them apart, never the
// file name. The list serves both the bitonal open question and the raster-output save.
constexpr const char *kBitonalFilters = "Tagged Image File Format (TIF)(*.TIF; *.TIFF)|*.TIF;*.TIFF|"
                                        "Uncompressed tiff (TIF)(*.TIF; *.TIFF)|*.TIF;*.TIFF|"
                                        "G3 tiff (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
                                        "CALS Type I(*.CG4)|*.CG4;|";

// Row order is fixed by GetSaveAsFormats(), whose TypeByIndex is asked with the filter number: row
// 3 is uncompressed TIFF, the fallback in AskSaveFileNameBitonal.
constexpr const char *kSaveBitonalFilters =
    "CALS Type I(*.CAL;*.MIL;*.RST;*.CG4;*.GP4;*.CALS)|*.CG4;*.CAL;*.MIL;*.RST;*.GP4;*.CALS|"
    "Portable Network Graphics(*.PNG)|*.PNG|"
    "Tagged Image File Format - Uncompressed (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : RLE compression(*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : RLEW compression (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : FAX3 compression (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : FAX4 compression - Stripped(*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : FAX4 compression - Monolithic(*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF : FAX4 compression - Tiled (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "TIFF - LZW compression (*.TIF; *.TIFF)|*.TIF;*.TIFF|"
    "Windows Bitmap (*.BMP; *.DIB; *.RLE)|*.BMP;*.DIB;*.RLE|"
    "ZSoft PC Paintbrush (*.PCX)|*.PCX|";

// Rows 1 to 4 of both colour lists; one of the two tails below is appended as row 5.
constexpr const char *kColorFiltersHead = "TIFF Uncomp.(*.TIF)|*.TIF|"
                                          "Bitmap Uncompressed(*.BMP)|*.BMP|"
                                          "Portable Network Graphics(*.PNG)|*.PNG|"
                                          "TrueVision Targa(*.TGA)|*.TGA|";
constexpr const char *kPaletteFilterTail = "PC Paintbrush(*.PCX)|*.PCX|";
constexpr const char *kJpegFilterTail = "JFIF JPEG(*.JPG)|*.JPG|";

// Entry i belongs to filter i + 1 of the colour list with the same tail: ".png" is entry 2 and the
// PNG filter is row 3. The null ends the search in StringListIndex.
constexpr const char *kPaletteExtensions[] = {".tif", ".bmp", ".png", ".tga", ".pcx", nullptr};
constexpr const char *kJpegExtensions[] = {".tif", ".bmp", ".png", ".tga", ".jpg", nullptr};

// Suffixes of the CALS family that a CALS filter doubles as "<name>.cal.cg4".
constexpr const char *kCalsSuffixes[] = {".cg4", ".gp4", ".cal", ".mil", ".nkk"};

// The current layer's state when there is one, else the global settings. The reference is writable
// because saveDialog stores saveFormat through it.
RastLayerState &settings() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

bool fileDialogs() { return (DialogUsageFlags() & 2) != 0; }

// The length test comes first, so the pointer never starts before the text; case is ignored, so
// "A.CG4" ends with ".cg4".
bool endsWith(const std::string &text, const char *suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The format tables are asked without the dot: ".tif" becomes "tif", and an empty extension stays
// empty.
std::string withoutDot(const std::string &extension) {
  return !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
}

// Replaces all four parts, so nothing of the earlier name survives, and makes the answer's folder
// the start of the next question.
void takeAnswer(const std::string &path, FileNameParts *parts) {
  *parts = SplitFileName(path);
  RememberFolder(parts->folder);
}

// The extension only selects the filter shown first; when the table has no row for it,
// fallbackIndex is shown. Cancelling returns 0 with parts and RememberedFolder unchanged.
int openDialog(const char *filters, const ImageFormatTable *table, int fallbackIndex, FileNameParts *parts) {
  std::string extension = parts->extension;
  // A drawing's name stands for its image here, so ".dwg" is swapped for the default image
  // extension before the filter lookup.
  if (strcasecmp(extension.c_str(), ".dwg") == 0) extension = settings().defaultExt;
  else if (extension.empty()) extension = settings().saveExt;
  host::FileDialogRequest request;
  request.filters = filters;
  const int index = table->IndexByExt(withoutDot(extension).c_str());
  request.filterIndex = index > 0 ? index : fallbackIndex;
  request.folder = RememberedFolder;
  request.title = DlgPromptText(17);
  request.defaultExt = withoutDot(extension);
  request.fileMustExist = true;
  host::FileDialogResult result;
  if (acedFileDialog(request, &result) != host::RTNORM) return 0;
  takeAnswer(result.path, parts);
  return 1;
}

enum class SaveKind { Bitonal, RasterOutput, Color };

// 1 when the chosen name may be written; otherwise says why (a box) and
// the dialog opens again.
bool targetAccepted(SaveKind kind, int confirm, const std::string &path) {
  // Tested before FileExists, so a folder gets its own message and never reaches the replace
  // question.
  if (IsFolderPath(path)) {
    ShowMessageBox(FormatText(PromptText(1243), path).c_str(), host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  if (!FileExists(path.c_str())) return true;
  // Asked even when confirm is 0: a file that will not open for writing is refused whatever the
  // caller wants.
  if (!CanReplaceFile(path)) {
    ShowMessageBox(FormatText(PromptText(1166), path).c_str(), host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
  }
  if (!confirm) return true;
  // Cancel is the default button: an unanswered question never replaces a file.
  const std::string question = FormatText(PromptText(664), path);
  // Both boxes default to the second button, Cancel, and only OK accepts. The colour save gives
  // its own caption, text 663.
  const int button = kind == SaveKind::Color
                         ? acedMessageBox(question.c_str(), PromptText(663), host::MB_OKCANCEL | host::MB_DEFBUTTON2)
                         : ShowMessageBox(question.c_str(),
                                          host::MB_OKCANCEL | host::MB_ICONEXCLAMATION | host::MB_DEFBUTTON2);
  return button == host::IDOK;
}

// Shows the dialog until a name passes targetAccepted or the user cancels. The request is built
// once, so after a refusal the dialog opens with the same name, folder and filter as at first.
int saveDialog(SaveKind kind, const char *filters, const ImageFormatTable *table, int index, int confirm,
               FileNameParts *parts, int *fileType) {
  const std::string extension = parts->extension.empty() ? std::string(settings().saveExt) : parts->extension;
  // Must precede acedFileDialog: the hook takes the extension to append from this table.
  SetSaveFilterTable(table);
  // Makes the folder of the name being saved the starting folder, in place of the one remembered
  // from an earlier question.
  RememberFolder(parts->folder);
  host::FileDialogRequest request;
  request.save = true;
  request.filters = filters;
  request.filterIndex = index;
  request.folder = RememberedFolder;
  request.name = parts->name + extension;
  request.title = DlgPromptText(16);
  request.typeChanged = [](int filter, std::string &name) { SaveDialogHook(FILE_TYPE_CHANGE, filter, &name); };
  for (;;) {
    host::FileDialogResult result;
    if (acedFileDialog(request, &result) != host::RTNORM) return 0;
    std::string chosen = result.path;
    // Gives a name typed without an extension that of the chosen filter. The next line covers a
    // filter without a table row by using the starting extension.
    SaveDialogHook(FILE_NAME_OK, result.filterIndex, &chosen);
    if (SplitFileName(chosen).extension.empty()) chosen += extension;
    const int type = table->TypeByIndex(result.filterIndex);
    // Raster output numbers its types differently, so its table type is translated for the caller;
    // saveFormat below still receives the untranslated one.
    if (fileType != nullptr) *fileType = kind == SaveKind::RasterOutput ? FileTypeForOutputFormat(type) : type;
    // Drops a ".cg4" that was added after another CALS extension: "plan.cal.cg4" becomes
    // "plan.cal", while "plan.cg4" keeps its ending because "plan" has no CALS suffix.
    if (kind != SaveKind::Color && endsWith(chosen, ".cg4")) {
      const std::string shorter = chosen.substr(0, chosen.size() - 4);
      for (const char *suffix : kCalsSuffixes)
        if (endsWith(shorter, suffix)) {
          chosen = shorter;
          break;
        }
    }
    // Runs before the check, so parts and the remembered folder already hold the new answer even
    // if it is then refused.
    takeAnswer(chosen, parts);
    if (!targetAccepted(kind, confirm, chosen)) continue;
    if (kind == SaveKind::RasterOutput) {
      // Settings change only after the name is accepted; a cancelled dialog leaves saveFormat
      // alone.
      settings().saveFormat = type;
    } else if (kind == SaveKind::Bitonal) {
      // Indexed by filter number, where 0 means leave saveFormat as it is: filter 1 stores 6,
      // filter 3 stores 7, filter 4 stores 10, and filter 2 or anything above 4 stores nothing.
      static constexpr int kFormatOfFilter[] = {0, 6, 0, 7, 10};
      if (result.filterIndex >= 1 && result.filterIndex <= 4 && kFormatOfFilter[result.filterIndex] != 0)
        settings().saveFormat = kFormatOfFilter[result.filterIndex];
    }
    return 1;
  }
}

} // namespace

int AskOpenFileNameAny(const char *promptFormat, FileNameParts *parts) {
  if (!fileDialogs()) return AskFileNameOnCommandLine(promptFormat, parts, 1, 0, nullptr);
  // Row 10 of kOpenAnyFilters is TIFF, shown when the extension has no row of its own.
  return openDialog(kOpenAnyFilters, GetOpenFormats(), 10, parts);
}

int AskOpenFileNameBitonal(const char *promptFormat, FileNameParts *parts) {
  if (!fileDialogs()) return AskFileNameOnCommandLine(promptFormat, parts, 1, 0, nullptr);
  return openDialog(kBitonalFilters, GetBitonalSaveFormats(), 1, parts);
}

int AskSaveFileNameBitonal(const char *promptFormat, int confirm, FileNameParts *parts, int *fileType) {
  if (!fileDialogs()) return AskFileNameOnCommandLine(promptFormat, parts, 0, confirm, fileType);
  const ImageFormatTable *table = GetSaveAsFormats();
  // Chooses the first filter in steps: the row of the name's extension, row 3 if there is none,
  // and then the configured TIFF variant if that row is plain TIFF.
  const std::string extension = parts->extension.empty() ? std::string(settings().saveExt) : parts->extension;
  int index = table->IndexByExt(withoutDot(extension).c_str());
  if (index <= 0) index = 3;
  // The uncompressed TIFF row stands for every TIFF: the settings' variant
  // is shown instead.
  if (table->TypeByIndex(index) == 1) {
    // A variant that the table does not list gives no positive index, and the uncompressed row
    // stays.
    const int variant = table->IndexByType(FileTypeForTiffSetting(settings().tiffCompression));
    if (variant > 0) index = variant;
  }
  return saveDialog(SaveKind::Bitonal, kSaveBitonalFilters, table, index, confirm, parts, fileType);
}

int AskSaveFileNameRasterOutput(const char *promptFormat, int confirm, FileNameParts *parts, int *fileType) {
  // Passes null for the type, so on the command line *fileType keeps the value the caller gave it.
  if (!fileDialogs()) return AskFileNameOnCommandLine(promptFormat, parts, 0, confirm, nullptr);
  const ImageFormatTable *table = GetBitonalSaveFormats();
  const std::string extension = parts->extension.empty() ? std::string(settings().saveExt) : parts->extension;
  const int index = table->IndexByExt(withoutDot(extension).c_str());
  return saveDialog(SaveKind::RasterOutput, kBitonalFilters, table, index > 0 ? index : 1, confirm, parts,
                    fileType);
}

// palette chooses the table, the fifth filter and the extension list, and all three must agree:
// PCX when it is set, JPEG otherwise.
int AskSaveFileNameColor(const char *promptFormat, int confirm, FileNameParts *parts, int palette, int *fileType) {
  const ImageFormatTable *table = palette ? GetColorSaveFormats() : GetColorSaveFormatsJpeg();
  if (!fileDialogs()) {
    if (!AskFileNameOnCommandLine(promptFormat, parts, 0, confirm, nullptr)) return 0;
    // A typed extension names the format, as the dialog's filter would.
    if (fileType != nullptr && *fileType == 0 && !parts->extension.empty())
      *fileType = table->TypeByExt(parts->extension.c_str() + 1);
    return 1;
  }
  // saveDialog gets a pointer into this string, so it must stay a named local that lives until the
  // call returns.
  const std::string filters = std::string(kColorFiltersHead) + (palette ? kPaletteFilterTail : kJpegFilterTail);
  const std::string extension = parts->extension.empty() ? std::string(settings().saveExt) : parts->extension;
  const int position = StringListIndex(extension.c_str(), palette ? kPaletteExtensions : kJpegExtensions);
  // StringListIndex counts from 0 and filters from 1: ".bmp" is found at 1 and shows filter 2. An
  // extension not in the list gives -1 and shows filter 1.
  return saveDialog(SaveKind::Color, filters.c_str(), table, position >= 0 ? position + 1 : 1, confirm, parts,
                    fileType);
}
