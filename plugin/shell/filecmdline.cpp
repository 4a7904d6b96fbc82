// The file-name question on the command line: the answer completed from the
// parts and the raster settings, checked (folder, name, an existing file to
// replace) and asked again until usable; cancel or the end of a script ends
// it.
#include <strings.h>

#include <cstring>
#include <string>

#include "host/app/facade.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"

namespace {

const RastLayerState &settings() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

bool sameExt(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Open questions name drawings' images by the default extension.
std::string openExtension(const std::string &extension, int open) {
  return open && sameExt(extension, ".dwg") ? settings().defaultExt : extension;
}

void tell(int text, const std::string &answer) { ShowMessageNoBell(FormatText(PromptText(text), answer).c_str()); }

// Yes or Enter replaces the file.
bool replaceConfirmed(const std::string &answer) {
  const std::string question = FormatText(PromptText(664), answer) + PromptText(871);
  int value = -1;
  if (AskKeyword(YesNoKeywordTable, PromptText(134), question.c_str(), &value)) return value == 1;
  int status = 0;
  LastInputStatus(&status);
  return status == INPUT_NONE;
}

void bitonalFileType(const std::string &extension, int *fileType) {
  if (sameExt(extension, ".tif") || sameExt(extension, ".tiff"))
    *fileType = FileTypeForTiffSetting(settings().tiffCompression);
  if (*fileType == 0)
    *fileType = extension.empty() ? 0 : GetSaveAsFormats()->TypeByExt(extension.c_str() + 1);
}

} // namespace

int AskFileNameOnCommandLine(const char *promptFormat, FileNameParts *parts, int open, int confirm, int *fileType) {
  for (;;) {
    const std::string prompt = FormatText(promptFormat, parts->name);
    CopySetting(FilePromptBuffer, prompt.c_str());
    acutPrintf("\n");
    // Spaces belong to the answer: folders and names may hold them.
    char typed[PathBufferSize + 1] = "";
    if (acedGetString(1, FilePromptBuffer, typed, sizeof typed) != host::RTNORM) return 0;
    if (RememberedFolder[0] != '\0') parts->folder = RememberedFolder;
    std::string answer = typed;
    if (answer.empty()) {
      answer = parts->folder + parts->name + openExtension(parts->extension, open);
    } else if (SplitFileName(answer).extension.empty()) {
      const std::string extension = parts->extension.empty() ? std::string(settings().saveExt) : parts->extension;
      answer += openExtension(extension, open);
    }
    *parts = SplitFileName(answer);
    if (parts->folder.empty()) parts->folder = RememberedFolder;
    if (fileType != nullptr) bitonalFileType(parts->extension, fileType);
    // Only a folder that exists is remembered: a mistyped one would
    // otherwise be forced on every later answer.
    if (!PathExists(parts->drive.c_str(), parts->folder.c_str())) {
      tell(55, answer);
      continue;
    }
    if (!parts->folder.empty()) RememberFolder(parts->folder);
    if (parts->name.empty()) {
      ShowMessageNoBell(PromptText(40));
      continue;
    }
    const std::string path = JoinFileName(*parts);
    if (IsFolderPath(path)) {
      tell(1243, path);
      continue;
    }
    if (open || !FileExists(path.c_str())) return 1;
    // A file that cannot be written is never a target.
    if (!CanReplaceFile(path)) {
      tell(1166, path);
      continue;
    }
    if (!confirm || replaceConfirmed(answer)) return 1;
  }
}
