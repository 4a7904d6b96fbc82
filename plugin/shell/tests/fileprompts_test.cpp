// File names asked on the command line and in the scripted file dialogs:
// typed names completed and looked up as typed (case and UTF-8 kept), a
// folder, a missing folder or file and an unwritable target told and asked
// again, the overwrite question, the dialogs' filters and type hook, the
// backup copy, and the end of a script cancelling every question.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/app/facade.h"
#include "host/core/result.h"
#include "plugin/commands/layerstate.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/fileprompts.h"
#include "plugin/shell/tests/shellsession.h"

using shelltest::PluginSession;
namespace fs = std::filesystem;

namespace {

constexpr const char *kPrompt = "File <%s>: ";

void setVariable(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  ASSERT_EQ(acedSetVar(name, &v), host::RTNORM);
}

std::string touch(const fs::path &path, const std::string &content = "x") {
  std::ofstream(path) << content;
  return path.string();
}

std::string slurp(const fs::path &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A session whose questions go to the command line (dialogs 0) or to the
// file dialogs (1), with fresh settings.
struct Prompts : PluginSession {
  Prompts(const std::string &text, int dialogs) : PluginSession(text) {
    setVariable("FILEDIA", dialogs);
    RememberedFolder[0] = '\0';
    NewRasterFlag = 0;
    CopySetting(RasterSettings.saveExt, ".tif");
    CopySetting(RasterSettings.defaultExt, ".cg4");
    CopySetting(RasterSettings.backupExt, ".bak");
    RasterSettings.folder[0] = '\0';
    RasterSettings.tiffCompression = 0;
    RasterSettings.saveFormat = 0;
  }
  int open(std::string *path, std::string *outExt, const std::vector<std::string> *list = nullptr) {
    std::string defaultExt = RasterSettings.defaultExt;
    return AskOpenFileName(nullptr, kPrompt, path, &defaultExt, list, outExt, 0);
  }
  int save(std::string *path, int *type, int kind = 2, int backup = 0) {
    std::string outExt;
    return AskSaveFileName(nullptr, kPrompt, path, "", ".tif", backup, &outExt, kind, type);
  }
  const host::FileDialogRecord &dialog(size_t i) { return session.boxes().fileDialogs().at(i); }
};

// Makes the file one that cannot be opened for writing, even by root (the
// immutable flag); false when the file system or the user cannot.
bool makeUnwritable(const std::string &path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  return !CanReplaceFile(path);
}

void makeWritable(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
  fs::permissions(path, fs::perms::owner_all);
}

} // namespace

TEST(FilePrompts, TypedNamesToOpen) {
  const fs::path dir = shelltest::scratch("open-typed");
  fs::create_directories(dir / "plans-été");
  fs::create_directories(dir / "folder.tif");
  touch(dir / "scan.tif");
  touch(dir / "Scan.TIF");
  touch(dir / "plan.cg4");
  touch(dir / "plans-été" / "Sheet.tif");
  const std::string folder = dir.string() + "/";
  struct Case {
    std::string script, start, opened, ext, told;
  } cases[] = {
      // A bare name takes the extension part, in the remembered folder.
      {"scan\n", folder + "old.tif", folder + "scan.tif", ".tif", ""},
      // The typed case is kept: Scan.TIF is not scan.tif.
      {"Scan.TIF\n", folder + "old.tif", folder + "Scan.TIF", ".TIF", ""},
      // A drawing's extension stands for the default image extension.
      {"plan\n", folder + "old.dwg", folder + "plan.cg4", ".cg4", ""},
      // UTF-8 folders and names, taken as typed.
      {folder + "plans-été/Sheet.tif\n", "", folder + "plans-été/Sheet.tif", ".tif", ""},
      // A missing file, then a folder typed: told, asked again.
      {"none.tif\nfolder.tif\nscan.tif\n", folder + "old.tif", folder + "scan.tif", ".tif", "not found"},
      {"folder.tif\nscan.tif\n", folder + "old.tif", folder + "scan.tif", ".tif", "is a folder, not a file"},
      {folder + "nowhere/scan.tif\nscan.tif\n", folder + "old.tif", folder + "scan.tif", ".tif", "does not exist"},
  };
  for (const Case &c : cases) {
    Prompts s(c.script, 0);
    RememberFolder(folder);
    std::string path = c.start, ext;
    ASSERT_EQ(s.open(&path, &ext), 1) << c.script << s.out;
    EXPECT_EQ(path, c.opened) << c.script;
    EXPECT_EQ(ext, c.ext) << c.script;
    if (!c.told.empty()) {
      EXPECT_TRUE(s.shown(c.told)) << c.script << s.out;
    }
  }
}

TEST(FilePrompts, ANameWithoutExtensionTriesTheDefaultThenTheList) {
  const fs::path dir = shelltest::scratch("open-list");
  touch(dir / "scan.png");
  Prompts s((dir / "scan").string() + "\n" + (dir / "other").string() + "\n", 0);
  RasterSettings.saveExt[0] = '\0';
  const std::vector<std::string> list{".tif", ".png"};
  std::string path, ext;
  ASSERT_EQ(s.open(&path, &ext, &list), 1) << s.out;
  EXPECT_EQ(path, (dir / "scan.png").string());
  EXPECT_EQ(ext, ".png");
  // The second name takes the extension just found; nothing is there and
  // the script ends: cancelled.
  EXPECT_EQ(s.open(&path, &ext, &list), 0);
  EXPECT_TRUE(s.shown("other.png not found")) << s.out;
}

TEST(FilePrompts, TheEndOfAScriptOrEscCancels) {
  const fs::path dir = shelltest::scratch("cancel");
  touch(dir / "old.tif");
  for (const std::string &script : {std::string(""), std::string("^C\n"), std::string("none.tif\n"),
                                   std::string("old.tif\nNo\n")}) {
    Prompts s(script, 0);
    RememberFolder(dir.string() + "/");
    std::string path = (dir / "x.tif").string(), ext;
    int type = 0;
    EXPECT_EQ(script.starts_with("old") ? s.save(&path, &type) : s.open(&path, &ext), 0) << script;
  }
}

TEST(FilePrompts, SavingOnTheCommandLineConfirmsAndRefuses) {
  const fs::path dir = shelltest::scratch("save-typed");
  fs::create_directories(dir / "sheets.tif");
  touch(dir / "old.tif");
  const std::string locked = touch(dir / "locked.tif");
  const bool unwritable = makeUnwritable(locked);
  const std::string folder = dir.string() + "/";
  struct Case {
    std::string script, saved, told;
  } cases[] = {
      {"new\n", folder + "new.tif", ""},
      {"old.tif\n\n", folder + "old.tif", "old.tif already exists."},
      {"old.tif\nNo\nnew.png\n", folder + "new.png", "already exists"},
      {"sheets.tif\nnew\n", folder + "new.tif", "is a folder, not a file"},
      {"\n", folder + "x.tif", ""},
  };
  for (const Case &c : cases) {
    Prompts s(c.script, 0);
    RememberFolder(folder);
    std::string path = folder + "x.tif";
    int type = 0;
    ASSERT_EQ(s.save(&path, &type), 1) << c.script << s.out;
    EXPECT_EQ(path, c.saved) << c.script;
    if (!c.told.empty()) {
      EXPECT_TRUE(s.shown(c.told)) << c.script << s.out;
    }
  }
  if (unwritable) {
    Prompts s("locked.tif\nnew\n", 0);
    RememberFolder(folder);
    std::string path = folder + "x.tif";
    int type = 0;
    ASSERT_EQ(s.save(&path, &type), 1) << s.out;
    EXPECT_EQ(path, folder + "new.tif");
    EXPECT_TRUE(s.shown("locked.tif cannot be written")) << s.out;
  }
  makeWritable(locked);
  // The TIFF setting gives a ".tif" name its file type; other extensions
  // their save row.
  Prompts s("a.tif\nb.png\n", 0);
  RememberFolder(folder);
  RasterSettings.tiffCompression = 2;
  std::string path = folder + "x.tif";
  int type = 0;
  ASSERT_EQ(s.save(&path, &type), 1);
  EXPECT_EQ(type, FileTypeForTiffSetting(2));
  type = 0;
  ASSERT_EQ(s.save(&path, &type), 1);
  EXPECT_EQ(type, 14);
}

TEST(FilePrompts, DialogAnswersToOpen) {
  const fs::path dir = shelltest::scratch("open-dialog");
  touch(dir / "scan.tif");
  Prompts s("!file scan.tif\n!file cancel\n", 1);
  RememberFolder(dir.string() + "/");
  std::string path = "old.tif", ext;
  ASSERT_EQ(s.open(&path, &ext), 1) << s.out;
  EXPECT_EQ(path, (dir / "scan.tif").string());
  EXPECT_EQ(s.dialog(0).request.filterIndex, 10);
  EXPECT_EQ(s.dialog(0).filters.size(), 14u);
  EXPECT_EQ(s.dialog(0).request.folder, dir.string() + "/");
  EXPECT_EQ(s.open(&path, &ext), 0);
  EXPECT_EQ(s.open(&path, &ext), 0) << "no answer left";
}

TEST(FilePrompts, SaveDialogsFiltersHookAndConfirmation) {
  const fs::path dir = shelltest::scratch("save-dialog");
  const std::string folder = dir.string() + "/";
  touch(dir / "old.tif");
  {
  // The TIFF variant of the settings is the filter shown first; picking
  // PNG renames scan.tif; a CALS name doubled by its filter is undone.
  Prompts s("!file \"\" 2\n!file plan.cal.cg4 1\n!file old.tif\n!msgbox cancel\n!file old.tif\n!msgbox ok\n"
            "!file old.tif\n",
            1);
  RasterSettings.tiffCompression = 2;
  std::string path = folder + "scan.tif";
  int type = 0;
  ASSERT_EQ(s.save(&path, &type), 1) << s.out;
  EXPECT_EQ(s.dialog(0).request.filterIndex, 7);
  EXPECT_EQ(s.dialog(0).filters.size(), 12u);
  EXPECT_EQ(path, folder + "scan.png");
  EXPECT_EQ(type, 14);
  ASSERT_EQ(s.save(&path, &type), 1) << s.out;
  EXPECT_EQ(path, folder + "plan.cal");
  EXPECT_EQ(RasterSettings.saveFormat, 6);
  // Cancel in the overwrite box opens the dialog again; OK takes the name.
  ASSERT_EQ(s.save(&path, &type), 1) << s.out;
  EXPECT_EQ(path, folder + "old.tif");
  ASSERT_EQ(s.session.boxes().messageBoxes().size(), 2u);
  EXPECT_EQ(s.session.boxes().messageBoxes()[0].text, folder + "old.tif already exists.");
  EXPECT_EQ(slurp(dir / "old.tif"), "x");
  // A box left unanswered takes Cancel: nothing is replaced unasked.
  EXPECT_EQ(s.save(&path, &type), 0);
  EXPECT_EQ(slurp(dir / "old.tif"), "x");
  }
  // Colour lists: a palette image ends with PCX, others with JPEG.
  Prompts c("!file cancel\n!file cancel\n", 1);
  int type = 0;
  FileNameParts parts = SplitFileName(folder + "pal.pcx");
  EXPECT_EQ(AskSaveFileNameColor(kPrompt, 1, &parts, 1, &type), 0);
  EXPECT_EQ(c.dialog(0).request.filterIndex, 5);
  EXPECT_EQ(c.dialog(0).filters.back().description, "PC Paintbrush(*.PCX)");
  EXPECT_EQ(AskSaveFileNameColor(kPrompt, 1, &parts, 0, &type), 0);
  EXPECT_EQ(c.dialog(1).request.filterIndex, 1);
  EXPECT_EQ(c.dialog(1).filters.back().description, "JFIF JPEG(*.JPG)");
}

TEST(FilePrompts, AnUnwritableFileChosenInTheSaveDialogIsRefused) {
  const fs::path dir = shelltest::scratch("save-dialog-locked");
  const std::string locked = touch(dir / "locked.tif");
  if (!makeUnwritable(locked)) {
    makeWritable(locked);
    GTEST_SKIP() << "no file here can be made unwritable";
  }
  Prompts s("!file locked.tif\n!msgbox ok\n!file new.tif\n", 1);
  std::string path = (dir / "x.tif").string();
  int type = 0;
  const int saved = s.save(&path, &type);
  makeWritable(locked);
  ASSERT_EQ(saved, 1) << s.out;
  EXPECT_EQ(path, (dir / "new.tif").string());
  ASSERT_EQ(s.session.boxes().messageBoxes().size(), 1u);
  EXPECT_NE(s.session.boxes().messageBoxes()[0].text.find("cannot be written"), std::string::npos);
}

TEST(FilePrompts, TheBackupCopyIsMadeOnceAndNeverOverTheFileItself) {
  const fs::path dir = shelltest::scratch("backup");
  touch(dir / "scan.tif", "old");
  Prompts s("\n\n\n\n\n\n", 0); // the name, then yes to replacing it
  std::string path = (dir / "scan.tif").string();
  int type = 0;
  ASSERT_EQ(s.save(&path, &type, 2, 1), 1) << s.out;
  EXPECT_EQ(slurp(dir / "scan.bak"), "old");
  fs::remove(dir / "scan.bak");
  NewRasterFlag = 1;
  ASSERT_EQ(s.save(&path, &type, 2, 1), 1);
  EXPECT_FALSE(fs::exists(dir / "scan.bak")) << "no backup of a new raster";
  NewRasterFlag = 0;
  CopySetting(RasterSettings.backupExt, ".tif");
  ASSERT_EQ(s.save(&path, &type, 2, 1), 1);
  EXPECT_EQ(slurp(dir / "scan.tif"), "old");
}

TEST(FilePrompts, SmallHelpers) {
  std::string name = "dir.v2/scan.tif";
  SetSaveFilterTable(GetSaveAsFormats());
  SaveDialogHook(FILE_TYPE_CHANGE, 2, &name);
  EXPECT_EQ(name, "dir.v2/scan.png");
  name = "dir.v2/scan";
  SaveDialogHook(FILE_NAME_OK, 11, &name);
  EXPECT_EQ(name, "dir.v2/scan.bmp");
  SaveDialogHook(FILE_NAME_OK, 2, &name);
  EXPECT_EQ(name, "dir.v2/scan.bmp");
  AppendFilterExtension(99, &name);
  EXPECT_EQ(name, "dir.v2/scan.bmp");
  const char *list[] = {".tif", ".bmp", nullptr};
  EXPECT_EQ(StringListIndex(".bmp", list), 1);
  EXPECT_EQ(StringListIndex(".BMP", list), -1);
  EXPECT_EQ(StringListIndex(".bmp", nullptr), -1);
  const FileNameParts parts = SplitFileName("/a.b/plan.very-long-extension");
  EXPECT_EQ(parts.folder, "/a.b/");
  EXPECT_EQ(parts.name, "plan");
  EXPECT_EQ(JoinFileName(parts), "/a.b/plan.very-long-extension");
}
