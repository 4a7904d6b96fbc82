// Asking for the name of a file to open or to save under: on the command
// line or in the host's open and save dialogs (the variable named by dialog
// text 19 chooses), the folder last used remembered across questions, a
// missing extension completed from the raster settings, and a question that
// cannot be answered usefully asked again (the end of a script cancels).
//
// Paths are UTF-8 and opened as typed: nothing is lower-cased, extensions
// compare without regard to case.
#pragma once

#include <string>
#include <vector>

#include "plugin/shell/paths.h"

struct KeywordEntry;     // plugin/shell/keywords.h
struct ImageFormatTable; // plugin/images/imageformats.h

// A path as four parts: drive (always empty here), folder (up to and with
// its last separator), name, and extension (from the last dot of the last
// component, with the dot).
struct FileNameParts {
  std::string drive, folder, name, extension;
};

FileNameParts SplitFileName(const std::string &path);
std::string JoinFileName(const FileNameParts &parts);

// The folder of the last answered question; empty at load.
extern char RememberedFolder[PathBufferSize];
// Remembers the folder (forgets any when it does not fit).
void RememberFolder(const std::string &folder);
// The formatted prompt of the command-line question.
extern char FilePromptBuffer[PathBufferSize];
// The format table of the save dialog that is open.
extern const ImageFormatTable *SaveFilterTable;
// 1 only while a new raster is saved for the first time: no backup copy.
extern int NewRasterFlag;

// An existing file to open. promptFormat is a main-catalogue text with one
// %s (the current name). Without an extension, defaultExt and then each
// listed extension are looked up on the support path; with one, the file
// must exist as named (defaultExt takes that extension). 1 with *path the
// file's full name and *outExt its extension, 0 when cancelled. table is
// not read.
int AskOpenFileName(const KeywordEntry *table, const char *promptFormat, std::string *path, std::string *defaultExt,
                    const std::vector<std::string> *extensions, std::string *outExt, int bitonal);
// The name to save under, confirmed when it exists. backup copies the file
// at *path beside it first (the settings' backup extension). kind 1: a
// raster output; 0: the save definition's image (its organisation picks
// the bitonal or colour list; 0 when it cannot be read); else bitonal.
// 1 with *path, *outExt and *fileType (0: as the extension says), 0 when
// cancelled.
int AskSaveFileName(const KeywordEntry *table, const char *promptFormat, std::string *path,
                    const char *defaultFolder, const char *defaultExt, int backup, std::string *outExt, int kind,
                    int *fileType);

// One question each (dialog or command line) on the parts; 1 answered.
int AskOpenFileNameAny(const char *promptFormat, FileNameParts *parts);
int AskOpenFileNameBitonal(const char *promptFormat, FileNameParts *parts);
int AskSaveFileNameBitonal(const char *promptFormat, int confirm, FileNameParts *parts, int *fileType);
int AskSaveFileNameRasterOutput(const char *promptFormat, int confirm, FileNameParts *parts, int *fileType);
int AskSaveFileNameColor(const char *promptFormat, int confirm, FileNameParts *parts, int palette, int *fileType);
// The command-line form shared by the questions above: open questions
// (open 1) take ".dwg" as the settings' default extension; fileType, when
// not null, is set from the extension as a bitonal save names it.
int AskFileNameOnCommandLine(const char *promptFormat, FileNameParts *parts, int open, int confirm, int *fileType);

// Notifications of the save dialogs' hook.
inline constexpr int FILE_TYPE_CHANGE = 1; // another filter was picked
inline constexpr int FILE_NAME_OK = 2;     // the name is about to be taken
// Keeps the name's extension in step with the filter: on a type change
// the extension is replaced, on OK a name without one gets it. Answers 1.
int SaveDialogHook(int notification, int filterIndex, std::string *name);
// Appends "." and the extension of the SaveFilterTable row of that index;
// nothing without a table or row.
void AppendFilterExtension(int filterIndex, std::string *name);
void SetSaveFilterTable(const ImageFormatTable *table);

// Copies from over to (replacing it); 1 when copied.
int CopyFileOverwriting(const char *from, const char *to);
// Position of string in the null-ended list (exact comparison); -1 when
// absent or without a list.
int StringListIndex(const char *string, const char *const *list);
// Every '/' becomes '\' in place (for texts shown to Windows-minded peers;
// never for a path that is opened here).
void ToBackslashes(char *path);

// Checks of an answer before it is taken.
int IsFolderPath(const std::string &path);   // 1 when a folder is there
int CanReadFile(const std::string &path);    // 1 when it opens for reading
int CanReplaceFile(const std::string &path); // 1 when an existing file opens for writing
