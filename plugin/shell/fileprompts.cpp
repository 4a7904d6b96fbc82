// The two file-name questions callers use: an existing file to open (looked
// up with the default and the listed extensions) and a name to save under
// (after an optional backup copy of the file being replaced).
#include <string>

#include "host/app/facade.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/savedefinition.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/format.h"

namespace {

// Wraps the single questions in the work around them. AskOpenFileName repeats its question until
// findReadable or the direct checks yield a readable file, and parts carries each refused answer
// into the next round as the name offered. AskSaveFileName makes the backup first, then picks the
// question by kind and fills in whatever the answer lacks. On cancel both return 0 and leave *path
// and *outExt as they were.
const RastLayerState &settings() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

void tell(int text, const std::string &path) { ShowMessageNoBell(FormatText(PromptText(text), path).c_str()); }

// The file found on the support path for the name; empty when none is a
// readable file.
std::string findReadable(const std::string &name) {
  char found[PathBufferSize + 1];
  if (FindFileWide(name.c_str(), found, sizeof found) != host::RTNORM) return {};
  return CanReadFile(found) ? std::string(found) : std::string();
}

// Swaps the extension for the backup one, so "scan.tif" with ".bak" is copied to "scan.bak",
// replacing an older copy. A failed copy is only reported and the save goes on.
void backUp(const FileNameParts &parts, const std::string &path) {
  const std::string backup = parts.drive + parts.folder + parts.name + settings().backupExt;
  // The file to replace is never its own backup, and a new name has none.
  if (backup == path || !CanReadFile(path)) return;
  if (!CopyFileOverwriting(path.c_str(), backup.c_str())) acutPrintf("File error! Backup file not created\n");
}

} // namespace

int AskOpenFileName(const KeywordEntry *, const char *promptFormat, std::string *path, std::string *defaultExt,
                    const std::vector<std::string> *extensions, std::string *outExt, int bitonal) {
  FileNameParts parts = SplitFileName(*path);
  for (;;) {
    if (!(bitonal ? AskOpenFileNameBitonal(promptFormat, &parts) : AskOpenFileNameAny(promptFormat, &parts)))
      return 0;
    const std::string joined = JoinFileName(parts);
    if (parts.extension.empty()) {
      // The default extension is tried before the listed ones: "scan" with ".tif" and then ".png"
      // prefers "scan.tif". *defaultExt itself changes only when the user types an extension.
      std::vector<std::string> tried{*defaultExt};
      if (extensions != nullptr) tried.insert(tried.end(), extensions->begin(), extensions->end());
      for (const std::string &extension : tried) {
        // An empty entry would look up the bare name, so it is skipped.
        if (extension.empty()) continue;
        const std::string found = findReadable(joined + extension);
        // A file that is found but cannot be read counts as missing, and the next extension is
        // tried.
        if (found.empty()) continue;
        *outExt = SplitFileName(found).extension;
        *path = found;
        return 1;
      }
      tell(57, joined);
    } else if (IsFolderPath(joined)) {
      // A folder such as "plans.v2" has an extension part and so gets this far.
      tell(1243, joined);
    } else if (!FileExists(joined.c_str())) {
      tell(57, joined);
    } else if (!CanReadFile(joined)) {
      tell(1131, joined);
    } else {
      *defaultExt = parts.extension;
      *outExt = parts.extension;
      *path = joined;
      return 1;
    }
  }
}

int AskSaveFileName(const KeywordEntry *, const char *promptFormat, std::string *path, const char *defaultFolder,
                    const char *defaultExt, int backup, std::string *outExt, int kind, int *fileType) {
  FileNameParts parts = SplitFileName(*path);
  // Done before the question and on the old *path, so the copy exists even if the user then
  // cancels.
  if (backup != 0 && NewRasterFlag == 0) backUp(parts, *path);
  if (parts.folder.empty()) parts.folder = settings().folder;
  int asked = 0;
  if (kind == 1) {
    asked = AskSaveFileNameRasterOutput(promptFormat, 1, &parts, fileType);
  } else if (kind != 0) {
    asked = AskSaveFileNameBitonal(promptFormat, 1, &parts, fileType);
  } else {
    int isBitonal = 0, palette = 0;
    // Without a readable save definition the list cannot be chosen, so the function ends before
    // asking anything.
    if (!GetSaveDefOrganization(&isBitonal, &palette)) return 0;
    asked = isBitonal ? AskSaveFileNameBitonal(promptFormat, 1, &parts, fileType)
                      : AskSaveFileNameColor(promptFormat, 1, &parts, palette, fileType);
  }
  if (!asked) return 0;
  if (parts.extension.empty()) parts.extension = defaultExt != nullptr ? defaultExt : "";
  // Used only when both the answer and the settings' folder gave nothing.
  if (parts.drive.empty() && parts.folder.empty()) parts.folder = defaultFolder != nullptr ? defaultFolder : "";
  *path = JoinFileName(parts);
  *outExt = parts.extension;
  return 1;
}
